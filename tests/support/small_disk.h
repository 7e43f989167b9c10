// A small tmpfs for a real full disk: mounted over a folder in a forked
// child with a mount namespace of its own, so that the mount goes with the
// child and the test process stays where it was.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zelk::test {

// Runs `body` in a child with a tmpfs of `bytes` mounted over `folder`
// (mode 0777). The child's failed expectations are printed by it and count
// as one failure here. nullopt when it ran; else why it could not (not
// root, no namespace, no mount).
std::optional<std::string> on_small_tmpfs(const std::string& folder, std::size_t bytes,
                                          const std::function<void()>& body);

// Takes every free page of the file system that holds `folder`, in a file
// named `name` there (remove it to make room again).
void fill_file_system(const std::string& folder, const std::string& name = "FILLER");

}  // namespace zelk::test
