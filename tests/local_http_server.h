/*
 * Runs a one-thread HTTP server for tests. The constructor binds a loopback socket, reads back the
 * port the kernel picked and starts a thread in Serve. Serve handles one connection at a time: it
 * reads until the blank line that ends the headers and records the request target under the mutex.
 * It then answers from the reply map, keeps "/silent" sockets open, or streams for "/endless". The
 * destructor sets the stop flag and shuts the listener down so the blocked accept4 fails and Serve
 * returns; it then joins the thread and closes the held sockets.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 and a port the system picks, for the
// tests' own documents. Answers each path with its status and body; the
// path "/silent" accepts and never answers, "/endless" sends a body without
// a length that never ends.
class LocalHttpServer {
public:
    struct Reply {
        int status;
        std::string body;
        std::string contentType = {}; // none sent when empty
    };

    explicit LocalHttpServer(std::map<std::string, Reply> replies) : m_replies(std::move(replies))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // sin_port is still 0 from the value-initialisation, so bind lets the kernel choose a free
        // port; getsockname writes it back into address.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 16);
        // The thread starts last, so m_port is already set and Url works as soon as the
        // constructor returns.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        // The flag is set before the shutdown, so Serve's loop ends even if accept4 returns once
        // more. The thread is joined before the held sockets are closed, because Serve appends to
        // m_held.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
        for (int fd : m_held)
            ::close(fd);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<std::string> Requests()
    {
        // Serve appends from its own thread, so a copy is taken under the lock.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            // A connection being fed by SendEndlessly delays every later accept until its send
            // fails or m_stop is set.
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            // Only the headers are read. The loop also ends early when the peer closes or read
            // fails.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // For "GET /a?x=1 HTTP/1.1" the next space is at 10, so substr(4, 6) gives "/a?x=1".
            const std::string target = request.substr(4, request.find(' ', 4) - 4); // "GET /path?query HTTP/1.1"
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(target);
            }
            // The query is dropped for matching the reply, while the recorded target keeps it.
            const std::string path = target.substr(0, target.find('?'));
            if (path == "/silent") {
                // The socket stays open until the destructor, so the client waits for a reply that
                // never comes.
                m_held.push_back(client);
                continue;
            }
            if (path == "/endless") {
                SendEndlessly(client);
                continue;
            }
            const auto found = m_replies.find(path);
            const Reply reply = found == m_replies.end() ? Reply {404, "missing"} : found->second;
            const std::string type = reply.contentType.empty() ? "" : "Content-Type: " + reply.contentType + "\r\n";
            // For {200, "hi"} with no type this builds "HTTP/1.1 200 X\r\nContent-Length:
            // 2\r\nConnection: close\r\n\r\nhi".
            const std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n" + type
                + "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
            [[maybe_unused]] const ssize_t n = ::write(client, response.data(), response.size());
            ::close(client);
        }
    }

    void SendEndlessly(int client)
    {
        // The first send is the header with no Content-Length, and every later send is 64 KiB of
        // 'x'. MSG_NOSIGNAL turns a closed peer into a failed send rather than SIGPIPE, which ends
        // the loop.
        std::string chunk = "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n";
        while (!m_stop && ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0)
            chunk.assign(64 * 1024, 'x');
        ::close(client);
    }

    std::map<std::string, Reply> m_replies;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    // Sockets from "/silent". Only Serve touches this, and the destructor after the join.
    std::vector<int> m_held;
    std::thread m_thread;
};
