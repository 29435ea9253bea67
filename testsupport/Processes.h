/// \file
/// Child processes without privileges, and the descriptors of this process.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zk_test {

/// Runs `body` in a child process without privileges and returns its exit
/// code: a child of root drops to the user nobody (65534), any other runs as
/// the user it is. A child that could not drop its privileges, whose body
/// threw, or that did not exit normally gives 255; keep the codes of `body`
/// below that. The child leaves with _exit, running nothing of the parent's
/// on its way out, so `body` flushes what it wrote through stdio itself.
int RunUnprivileged(const std::function<int()>& body);

/// Runs `body` in a child process as this process's user, and returns its
/// exit code as RunUnprivileged does: for what must not touch this process
/// (its limits, its threads).
int RunInChild(const std::function<int()>& body);

/// Makes, in a child without privileges (as RunUnprivileged), each symbolic
/// link `link` with the target `target` of `links` (target, link): links of
/// another user, as an attacker plants them. True when every one was made.
bool PlantLinksUnprivileged(const std::vector<std::pair<std::string, std::string>>& links);

/// The open descriptors of this process.
int OpenDescriptorCount();

}  // namespace zk_test
