// fake_files.cc: the in-memory file system.
#include "fake_files.h"

#include <algorithm>
#include <cstring>

namespace tallymoor {

FakeFiles::FakeFiles() { UseFiles(this); }

FakeFiles::~FakeFiles() { UseFiles(nullptr); }

int FakeFiles::Fails(FileOp op) {
  log.push_back(op);
  return fail_op == op ? fail_error : 0;
}

OsOpened FakeFiles::Open(const std::string& path, OsOpenMode mode) {
  if (int error = Fails(FileOp::kOpen)) return {-1, error};
  auto found = entries.find(path);
  if (found == entries.end()) {
    if (mode != OsOpenMode::kCreate) return {-1, 2};
    found = entries.emplace(path, Entry{}).first;
  }
  if (found->second.directory) return {-1, 5};
  OsHandle handle = next_handle_++;
  open_[handle] = OpenFile{path, 0};
  return {handle, 0};
}

OsMoved FakeFiles::Read(OsHandle handle, char* into, std::size_t count) {
  if (int error = Fails(FileOp::kRead)) return {0, error};
  OpenFile& file = open_.at(handle);
  const std::string& bytes = entries.at(file.path).bytes;
  std::size_t from = std::min<std::size_t>(file.position, bytes.size());
  std::size_t got = std::min(count, bytes.size() - from);
  std::memcpy(into, bytes.data() + from, got);
  file.position = from + got;
  return {got, 0};
}

OsMoved FakeFiles::ReadAt(OsHandle handle, std::uint64_t offset, char* into,
                          std::size_t count) {
  if (int error = Fails(FileOp::kReadAt)) return {0, error};
  const std::string& bytes = entries.at(open_.at(handle).path).bytes;
  std::size_t from = std::min<std::size_t>(offset, bytes.size());
  std::size_t got = std::min(count, bytes.size() - from);
  std::memcpy(into, bytes.data() + from, got);
  return {got, 0};
}

OsMoved FakeFiles::Write(OsHandle handle, const char* from, std::size_t count) {
  if (int error = Fails(FileOp::kWrite)) return {0, error};
  OpenFile& file = open_.at(handle);
  std::string& bytes = entries.at(file.path).bytes;
  std::size_t put = space ? std::min(count, *space) : count;
  if (space) *space -= put;
  if (bytes.size() < file.position + put) bytes.resize(file.position + put);
  std::memcpy(bytes.data() + file.position, from, put);
  file.position += put;
  return {put, 0};
}

OsSize FakeFiles::Size(OsHandle handle) {
  if (int error = Fails(FileOp::kSize)) return {0, error};
  return {entries.at(open_.at(handle).path).bytes.size(), 0};
}

int FakeFiles::Seek(OsHandle handle, std::uint64_t offset) {
  if (int error = Fails(FileOp::kSeek)) return error;
  open_.at(handle).position = offset;
  return 0;
}

int FakeFiles::Truncate(OsHandle handle, std::uint64_t length) {
  if (int error = Fails(FileOp::kTruncate)) return error;
  entries.at(open_.at(handle).path).bytes.resize(length);
  return 0;
}

int FakeFiles::Lock(OsHandle) { return Fails(FileOp::kLock); }

int FakeFiles::Close(OsHandle handle) {
  open_.erase(handle);
  return Fails(FileOp::kClose);
}

bool FakeFiles::IsDevice(OsHandle handle) {
  return entries.at(open_.at(handle).path).device;
}

bool FakeFiles::Exists(const std::string& path) {
  return entries.count(path) != 0;
}

std::vector<std::string> FakeFiles::ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::string prefix = path + DirectorySeparator();
  for (const auto& [name, entry] : entries) {
    if (name.starts_with(prefix) &&
        name.find(DirectorySeparator(), prefix.size()) == std::string::npos) {
      names.push_back(name.substr(prefix.size()));
    }
  }
  return names;
}

}  // namespace tallymoor
