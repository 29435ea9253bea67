rem Zelkarin - a small desktop program that exercises the pFileSystemObject library.
rem Each command of the pFileSystemObject and pTextStream menus asks for a path,
rem calls one operation of the library and writes the outcome into this text box.
rem Read File appends the lines of a text file (this one by default);
rem Write File writes a short test text; CreateFolder creates a whole chain of folders.
