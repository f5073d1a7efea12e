/*
 * One background thread polls a wake pipe, the listener and each client, so sockets and client
 * records need no lock while it runs. Test threads reach it through bytes on the pipe and through
 * the counters, flag and number list guarded by mutex_. A request is counted and either answered
 * or held in one locked step. Release() sets the flag before it writes its byte, so a request held
 * just before is answered on that wake-up.
 */
#include "held_gateway.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "harness/loopback_ports.h"

namespace q7::test {
namespace {

constexpr char kRelease = 'r', kQuit = 'q';

bool SendAccepted(int descriptor) {
  static const std::string reply =
      "HTTP/1.1 202 Accepted\r\nContent-Length: 24\r\n\r\n0: Accepted for delivery";
  // MSG_NOSIGNAL keeps a client that was killed from ending the test process with SIGPIPE; a short
  // send counts as failure.
  return send(descriptor, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
}

// The `to` parameter of a request's first line, as sent (numbers need no
// escaping).
std::string NumberOf(const std::string& request) {
  const std::string line = request.substr(0, request.find("\r\n"));
  size_t at = line.find("&to=");
  if (at == std::string::npos) at = line.find("?to=");
  if (at == std::string::npos) return "";
  at += 4;
  return line.substr(at, line.find_first_of("& ", at) - at);
}

}  // namespace

HeldGateway::HeldGateway(size_t answered) : answered_at_most_(answered) {
  listener_ = ListenOnLoopback(16, port_);
  if (listener_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen on a loopback port");
  }
  // Started last, since Serve() uses the listener and the pipe at once.
  thread_ = std::thread([this] { Serve(); });
}

HeldGateway::~HeldGateway() {
  [[maybe_unused]] const ssize_t woken = write(wake_[1], &kQuit, 1);
  // The thread must have ended before its descriptors are closed below; requests still held get no
  // answer.
  thread_.join();
  for (const Client& client : clients_) close(client.descriptor);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string HeldGateway::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/sendsms"; }

void HeldGateway::Release() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    released_ = true;
  }
  [[maybe_unused]] const ssize_t woken = write(wake_[1], &kRelease, 1);
}

std::vector<std::string> HeldGateway::Numbers() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return numbers_;
}

bool HeldGateway::WaitForHeld(std::chrono::seconds bound) {
  std::unique_lock<std::mutex> hold(mutex_);
  return held_changed_.wait_for(hold, bound, [this] { return held_ > 0; });
}

void HeldGateway::Serve() {
  for (;;) {
    std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Client& client : clients_) watched.push_back({client.descriptor, POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) continue;
    if (watched[0].revents != 0) {
      char told = kQuit;
      if (read(wake_[0], &told, 1) != 1 || told == kQuit) return;
      for (Client& client : clients_) {
        // A failed client is marked, not erased, so that clients_[i - 2] still matches watched[i]
        // below. Descriptor 7 becomes -8, and -1 - -8 gives 7 back for close(); 0 becomes -1, so
        // it too turns negative.
        if (!AnswerHeld(client)) client.descriptor = -1 - client.descriptor;
      }
    }
    for (size_t i = 2; i < watched.size(); ++i) {
      Client& client = clients_[i - 2];
      if (watched[i].revents != 0 && client.descriptor >= 0 && !Read(client)) {
        client.descriptor = -1 - client.descriptor;
      }
    }
    std::erase_if(clients_, [](const Client& client) {
      if (client.descriptor >= 0) return false;
      close(-1 - client.descriptor);
      return true;
    });
    // Accepting comes last because a new client has no entry in this round's watched.
    if (watched[1].revents != 0) Accept();
  }
}

void HeldGateway::Accept() {
  const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (descriptor >= 0) clients_.push_back({descriptor, ""});
}

bool HeldGateway::Read(Client& client) {
  char chunk[4096];
  const ssize_t got = recv(client.descriptor, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  client.pending.append(chunk, static_cast<size_t>(got));
  // One read may bring part of a request or several; an unfinished tail stays in pending for the
  // next read.
  for (size_t end; (end = client.pending.find("\r\n\r\n")) != std::string::npos;) {
    bool answer = false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      numbers_.push_back(NumberOf(client.pending));
      answer = released_ || answered_ < answered_at_most_;
      // held_ never goes down, so WaitForHeld() stays true after the first held request, even once
      // released.
      ++(answer ? answered_ : held_);
    }
    if (!answer) held_changed_.notify_all();
    client.pending.erase(0, end + 4);
    if (!answer) {
      ++client.held;
    } else if (!SendAccepted(client.descriptor)) {
      return false;
    }
  }
  return true;
}

bool HeldGateway::AnswerHeld(Client& client) {
  for (; client.held > 0; --client.held) {
    if (!SendAccepted(client.descriptor)) return false;
  }
  return true;
}

}  // namespace q7::test
