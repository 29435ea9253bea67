// Child processes without privileges, and the descriptors of this process.
#pragma once

#include <functional>

namespace zk_test {

// Runs `body` in a child process without privileges and returns its exit
// code: a child of root drops to the user nobody (65534), any other runs as
// the user it is. A child that could not drop its privileges, whose body
// threw, or that did not exit normally gives 255; keep the codes of `body`
// below that. The child leaves with _exit, running nothing of the parent's
// on its way out, so `body` flushes what it wrote through stdio itself.
int RunUnprivileged(const std::function<int()>& body);

// The open descriptors of this process.
int OpenDescriptorCount();

}  // namespace zk_test
