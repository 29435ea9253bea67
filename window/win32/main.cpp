// zelkarin.exe: the demonstration program of the pFileSystemObject library
// on Windows.
#include "platform/host/AppInfo.h"
#include "window/win32/Program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  platform::SetAppTitle("Zelkarin");
  return zelkarin::win32::Run(instance, showCommand);
}
