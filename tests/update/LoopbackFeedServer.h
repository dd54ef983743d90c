#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the update check: each path answers
// with a fixed status and body, and every request line is recorded.
class LoopbackFeedServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        std::string body;
        std::string location;
        int delayMs = 0;
    };

    LoopbackFeedServer() : juce::Thread ("loopback feed server")
    {
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("cannot listen on loopback");
        startThread();
    }

    ~LoopbackFeedServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (4000);
    }

    void serve (const std::string& path, Response response)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        routes[path] = std::move (response);
    }

    std::string base() const
    {
        return "http://127.0.0.1:" + std::to_string (listener.getBoundPort());
    }

    std::vector<std::string> requests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return requestPaths;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                continue;
            handle (*client);
        }
    }

    void handle (juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];
        while (request.find ("\r\n\r\n") == std::string::npos && client.waitUntilReady (true, 2000) == 1)
        {
            const auto n = client.read (buffer, sizeof (buffer), false);
            if (n <= 0)
                break;
            request.append (buffer, static_cast<size_t> (n));
        }

        const auto firstSpace = request.find (' ');
        const auto secondSpace = request.find (' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos)
            return;
        const auto path = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

        Response response { 404, "not found", {}, 0 };
        {
            const std::lock_guard<std::mutex> lock (mutex);
            requestPaths.push_back (path);
            if (auto it = routes.find (path); it != routes.end())
                response = it->second;
        }

        if (response.delayMs > 0)
            juce::Thread::sleep (response.delayMs);

        std::string reply = "HTTP/1.1 " + std::to_string (response.status) + " "
                            + (response.status == 200 ? "OK" : "Other") + "\r\n";
        if (! response.location.empty())
            reply += "Location: " + response.location + "\r\n";
        reply += "Content-Type: application/json\r\nContent-Length: " + std::to_string (response.body.size())
                 + "\r\nConnection: close\r\n\r\n" + response.body;
        client.write (reply.data(), static_cast<int> (reply.size()));
    }

    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    std::map<std::string, Response> routes;
    std::vector<std::string> requestPaths;
};
