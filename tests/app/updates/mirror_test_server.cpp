/*
 * Answers HTTP requests from a table of paths that tests fill in beforehand, so update code can be
 * run against a mirror without a network. The request callback uses the table and the path log
 * through this; both are declared before the server and so outlive it.
 */
#include "mirror_test_server.h"

namespace vesk::updates::testing {

MirrorTestServer::MirrorTestServer()
    : server_([this](QTcpSocket& socket, const QByteArray& request) {
        const std::string path = request.split(' ').value(1).toStdString();
        // Recorded before the lookup, so paths answered with 404 appear in the log too.
        paths_.push_back(path);
        const auto found = entries_.find(path);
        if (found == entries_.end()) {
          socket.write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        } else if (found->second.status != 200) {
          socket.write("HTTP/1.1 " + QByteArray::number(found->second.status) +
                       " Status\r\nContent-Length: 0\r\n\r\n");
        } else if (found->second.held) {
          // The full size is declared but only half is sent, so the client keeps waiting: 101
          // bytes are announced and 50 arrive.
          socket.write("HTTP/1.1 200 OK\r\nContent-Length: " +
                       QByteArray::number(found->second.bytes.size()) + "\r\n\r\n" +
                       found->second.bytes.left(found->second.bytes.size() / 2));
        } else {
          socket.write("HTTP/1.1 200 OK\r\nContent-Length: " +
                       QByteArray::number(found->second.bytes.size()) + "\r\n\r\n" +
                       found->second.bytes);
        }
        socket.flush();
      }) {}

std::string MirrorTestServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(server_.port());
}

void MirrorTestServer::serve(const std::string& path, QByteArray bytes, int status) {
  // Replaces any earlier entry for the path, which also ends a hold on it.
  entries_[path] = Entry{std::move(bytes), status};
}

void MirrorTestServer::hold(const std::string& path, QByteArray bytes) {
  entries_[path] = Entry{std::move(bytes), 200, true};
}

}  // namespace vesk::updates::testing
