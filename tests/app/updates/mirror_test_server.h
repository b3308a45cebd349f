#pragma once

#include <map>
#include <string>
#include <vector>

#include <QByteArray>

#include "raw_server.h"

namespace vesk::updates::testing {

// A rule-set mirror on loopback (plain HTTP): answers each path it holds with its bytes and a
// declared length, any other path with 404, and keeps the paths it was asked for.
class MirrorTestServer {
 public:
  MirrorTestServer();

  std::string baseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash
  // `status` other than 200 answers that status with an empty body.
  void serve(const std::string& path, QByteArray bytes, int status = 200);
  // Sends the head and half of the body, then nothing more.
  void hold(const std::string& path, QByteArray bytes);
  const std::vector<std::string>& paths() const { return paths_; }
  void clear() { paths_.clear(); }

 private:
  struct Entry {
    QByteArray bytes;
    int status;
    bool held = false;
  };
  std::map<std::string, Entry> entries_;
  std::vector<std::string> paths_;
  vesk::testing::RawServer server_;
};

}  // namespace vesk::updates::testing
