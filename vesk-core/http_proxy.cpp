/*
 * Accepts local clients on one thread and serves each on a thread of its own: read the head, parse
 * it, connect to the server, then copy bytes both ways until both directions end. The open
 * sockets, the worker list, the client count and the stopping flag are shared under mutex_.
 * Stopping relies on shutting down the tracked sockets, which makes the threads' blocking calls
 * return.
 */
#include "http_proxy.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include "proxy_request.h"

namespace vesk::standin_core {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr auto kHeadTimeout = std::chrono::seconds(30);
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kFirstBackoff = std::chrono::milliseconds(10);
constexpr auto kLastBackoff = std::chrono::milliseconds(1000);

// Reads up to the end of the request head; `head` may hold bytes after it.
bool readHead(int fd, std::string& head, std::size_t& headEnd) {
  // One deadline for the whole head: a client that sends a byte every few seconds is still cut off
  // after 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + kHeadTimeout;
  char buffer[4096];
  while (head.size() < kMaxHead) {
    // The whole text is searched again after each read, so an end split over two reads is found.
    if (const auto end = head.find("\r\n\r\n"); end != std::string::npos) {
      headEnd = end + 4;
      return true;
    }
    pollfd waiting{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return false;
}

}  // namespace

HttpProxy::~HttpProxy() { stop(); }

std::expected<void, std::string> HttpProxy::listen(const std::string& host, std::uint16_t port) {
  auto fd = listenTcp(host, port);
  if (!fd) return std::unexpected(fd.error());
  listener_ = std::move(*fd);
  // A client gone between the poll and the accept must not block the loop.
  fcntl(listener_.get(), F_SETFL, fcntl(listener_.get(), F_GETFL) | O_NONBLOCK);
  // Cleared before the thread starts, so the loop cannot see a true left by an earlier stop().
  stopping_ = false;
  acceptor_ = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
  return {};
}

void HttpProxy::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shut down and not closed: the blocked thread wakes, yet its descriptor number stays taken
    // and cannot pass to another socket meanwhile.
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  if (acceptor_.joinable()) {
    acceptor_.request_stop();
    wake_.wake();
    acceptor_.join();
  }
  // With the acceptor joined, no worker can be added. They are joined outside the lock, because
  // each takes mutex_ on its way out.
  std::list<std::unique_ptr<Worker>> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) {
    worker->thread.request_stop();
    if (worker->thread.joinable()) worker->thread.join();
  }
  listener_.reset();
}

void HttpProxy::pause(std::chrono::milliseconds duration) const {
  pollfd waiting{wake_.get(), POLLIN, 0};
  poll(&waiting, 1, static_cast<int>(duration.count()));
}

void HttpProxy::acceptLoop(std::stop_token stop) {
  auto backoff = kFirstBackoff;
  while (!stop.stop_requested()) {
    pollfd waiting[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    // Without a wake descriptor the poll returns each second, so a stop request is still noticed.
    if (poll(waiting, 2, wake_.get() >= 0 ? -1 : 1000) <= 0 || waiting[1].revents != 0) continue;
    UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) {
      // Out of descriptors or memory: the connection waits in the queue while the loop waits
      // too, instead of spinning on a listener that stays readable.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pause(backoff);
        // The waits grow 10, 20, 40 and so on to 640, then stay at 1000 ms until a client is
        // accepted.
        backoff = std::min(backoff * 2, kLastBackoff);
      }
      continue;
    }
    backoff = kFirstBackoff;
    std::lock_guard lock(mutex_);
    // Checked under the lock stop() uses, so a client accepted during the stop is dropped instead
    // of getting a thread.
    if (stopping_) return;
    // Erasing a worker joins its thread while mutex_ is held. This cannot deadlock, because done
    // is set after the thread's last use of the mutex.
    std::erase_if(workers_, [](const auto& worker) { return worker->done.load(); });
    if (active_ >= maxClients_) {
      // Sent without waiting, since a client that does not read must not hold up the loop or the
      // lock.
      const auto answer = proxyAnswer(503, "Service Unavailable");
      ::send(client.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      continue;
    }
    ++active_;
    auto worker = std::make_unique<Worker>();
    Worker* self = worker.get();
    worker->thread = std::jthread([this, self, fd = std::move(client)](std::stop_token s) mutable {
      serve(std::move(fd), s);
      {
        std::lock_guard lock(mutex_);
        --active_;
      }
      self->done = true;
    });
    workers_.push_back(std::move(worker));
  }
}

bool HttpProxy::track(int fd) {
  std::lock_guard lock(mutex_);
  // The test and the insert share one lock with the shutdown loop in stop(), so a socket is either
  // shut down there or refused here.
  if (stopping_) return false;
  open_.insert(fd);
  return true;
}

void HttpProxy::untrack(int fd) {
  std::lock_guard lock(mutex_);
  open_.erase(fd);
}

void HttpProxy::serve(UniqueFd client, std::stop_token stop) {
  if (!track(client.get())) return;
  ++counters_.clients;
  std::string head;
  std::size_t headEnd = 0;
  if (readHead(client.get(), head, headEnd)) {
    auto request = parseProxyRequest(std::string_view(head).substr(0, headEnd));
    if (!request) {
      // A head that cannot be parsed gets the status the parser chose; one that never completes
      // gets no answer.
      const auto answer = proxyAnswer(request.error().status, request.error().reason);
      sendAll(client.get(), answer.data(), answer.size());
    } else if (auto upstream = connectTcp(request->host, request->port, kConnectTimeout, stop);
               !upstream) {
      const auto answer = proxyAnswer(502, "Bad Gateway");
      sendAll(client.get(), answer.data(), answer.size());
    } else if (track(upstream->get())) {
      ++counters_.upstreams;
      // Bytes the client sent after its head belong to the server.
      std::string first = request->tunnel ? std::string() : request->forwardHead;
      // If 120 bytes were read and the head ends at 100, the last 20 go to the server, after the
      // rewritten head for a plain request or alone for a tunnel.
      first.append(head, headEnd);
      const std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
      const bool ready =
          (!request->tunnel || sendAll(client.get(), established.data(), established.size())) &&
          sendAll(upstream->get(), first.data(), first.size());
      counters_.uplink += static_cast<std::int64_t>(first.size());
      if (ready) relay(client.get(), upstream->get());
      // Untracked before the descriptor closes at the end of the scope; otherwise stop() could
      // shut down an unrelated socket that got the same number.
      untrack(upstream->get());
      --counters_.upstreams;
    }
  }
  untrack(client.get());
  --counters_.clients;
}

void HttpProxy::relay(int client, int upstream) {
  // Index 0 carries client to server, 1 server to client; each ends on its own.
  const int from[2] = {client, upstream};
  const int to[2] = {upstream, client};
  bool open[2] = {true, true};
  char buffer[16 * 1024];
  while (open[0] || open[1]) {
    pollfd polled[2];
    nfds_t count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      // An ended direction is left out, as its socket would stay readable at end of stream and
      // make the loop spin.
      if (!open[i]) continue;
      polled[count] = {from[i], POLLIN, 0};
      which[count++] = i;
    }
    const int ready = poll(polled, count, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    for (nfds_t k = 0; k < count; ++k) {
      // Hang-ups and errors also come through here; recv then tells which by returning 0 or
      // failing.
      if (polled[k].revents == 0) continue;
      const int i = which[k];
      const ssize_t got = ::recv(from[i], buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The end of one direction is passed on as a half-close, so a client that has finished
        // sending can still receive the rest of the answer.
        open[i] = false;
        ::shutdown(to[i], SHUT_WR);
        if (got < 0) return;
        continue;
      }
      if (!sendAll(to[i], buffer, static_cast<std::size_t>(got))) return;
      (i == 0 ? counters_.uplink : counters_.downlink) += got;
    }
  }
}

}  // namespace vesk::standin_core
