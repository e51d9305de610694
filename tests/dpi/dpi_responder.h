// A scripted SNMP agent on 127.0.0.1:161 for the DPI tests: a thread that
// records every datagram and answers one of them. Tests that use it run in a
// network namespace of their own.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "dpi_octets.h"

// A scripted agent on 127.0.0.1:161: records every datagram and answers the
// answerOn-th one (1-based; 0 never) with `answer`.
class Responder {
public:
    Responder(int answerOn, Bytes answer) : answerOn_(answerOn), answer_(std::move(answer)) {
        sock_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(161);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = sock_ >= 0 && bind(sock_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        if (bound_) {
            thread_ = std::thread([this] { run(); });
        }
    }
    ~Responder() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        close(sock_);
    }
    bool bound() const { return bound_; }
    // The datagrams seen, once `count` arrived or a short while passed.
    std::vector<Bytes> received(size_t count) {
        for (int i = 0; i < 100; i++) {
            {
                std::lock_guard<std::mutex> l(m_);
                if (got_.size() >= count) {
                    break;
                }
            }
            usleep(5000);
        }
        usleep(20000);  // let a surplus datagram show up, too
        std::lock_guard<std::mutex> l(m_);
        return got_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{sock_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            unsigned char buf[2048];
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fl);
            if (n < 0) {
                continue;
            }
            size_t count;
            {
                std::lock_guard<std::mutex> l(m_);
                got_.emplace_back(buf, buf + n);
                count = got_.size();
            }
            if ((int)count == answerOn_) {
                sendto(sock_, answer_.data(), answer_.size(), 0,
                       reinterpret_cast<sockaddr *>(&from), fl);
            }
        }
    }
    int sock_ = -1;
    bool bound_ = false;
    int answerOn_;
    Bytes answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<Bytes> got_;
};
