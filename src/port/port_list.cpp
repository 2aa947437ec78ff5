/*
 * Builds the list of ports to offer from directory entries and small sysfs text files. ListPorts
 * collects names group by group through Names, resolves by-id links with Target and remembers the
 * ttys they lead to. The by-id group has to come before the ttyUSB and ttyACM pass, which consults
 * that set to avoid listing one adapter twice.
 */
#include "port/port_list.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

namespace didada {
namespace {

namespace fs = std::filesystem;

// Names in `folder` starting with `prefix`, sorted as the operator expects (ttyUSB2 before
// ttyUSB10).
std::vector<std::string> Names(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened gives an empty list, and an error while stepping ends the list
  // with the names found so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.size() > prefix.size()) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Length decides first: ttyUSB2 has 7 characters and ttyUSB10 has 8, while a plain text
    // comparison would put "1" before "2".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

// The real path of `link` inside `root`, as a path of the machine ("/dev/ttyUSB0").
std::string Target(const fs::path& root, const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::canonical(link, error);
  if (error) return {};
  // The root is resolved too, otherwise a symlink inside it would give a relative path full of
  // "..".
  const fs::path relative = target.lexically_relative(fs::canonical(root, error));
  return error ? std::string() : "/" + relative.string();
}

// A missing or unreadable type file fails the extraction and counts as no UART.
bool UartFound(const fs::path& root, const std::string& name) {
  std::ifstream type(root / "sys/class/tty" / name / "type");
  int value = 0;
  return type >> value && value != 0;
}

}  // namespace

std::vector<PortChoice> ListPorts(const fs::path& root) {
  std::vector<PortChoice> ports;
  const fs::path dev = root / "dev";
  for (const std::string& name : Names(dev, "parport")) {
    ports.push_back({PortChoice::Kind::Parallel, "/dev/" + name, "/dev/" + name});
  }

  std::set<std::string> named;  // ttys a by-id link already stands for
  for (const std::string& name : Names(dev / "serial/by-id", "")) {
    const std::string target = Target(root, dev / "serial/by-id" / name);
    // A dangling link has no target and is not offered.
    if (target.empty()) continue;
    named.insert(target);
    ports.push_back({PortChoice::Kind::Serial, "/dev/serial/by-id/" + name, name + " (" + target + ")"});
  }
  for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
    for (const std::string& name : Names(dev, prefix)) {
      const std::string device = "/dev/" + name;
      if (!named.contains(device)) ports.push_back({PortChoice::Kind::Serial, device, device});
    }
  }
  for (const std::string& name : Names(dev, "ttyS")) {
    if (UartFound(root, name)) ports.push_back({PortChoice::Kind::Serial, "/dev/" + name, "/dev/" + name});
  }
  return ports;
}

}  // namespace didada
