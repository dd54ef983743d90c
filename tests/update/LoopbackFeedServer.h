#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the update check: each path answers
// with a fixed status and body, and every request line is recorded. A route can
// also answer the way a congested or broken server does: never, only with its
// headers, a byte at a time, or with a body that never ends.
class LoopbackFeedServer : private juce::Thread
{
public:
    enum class Delivery
    {
        whole,            // headers and body at once
        neverAnswer,      // reads the request, then keeps the connection open in silence
        headersThenStall, // the status line and headers, then silence
        trickle,          // the headers, then one byte of the body every 50 ms
        endless           // a 200 without length whose body never ends: 256 bytes every 20 ms
    };

    struct Response
    {
        int status = 200;
        std::string body;
        std::string location;
        int delayMs = 0;
        Delivery delivery = Delivery::whole;
    };

    LoopbackFeedServer() : juce::Thread ("loopback feed server")
    {
#ifdef SIGPIPE
        // A client that hangs up mid-body must fail the write, not end the process.
        std::signal (SIGPIPE, SIG_IGN);
#endif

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

    /** When the first request line arrived, if one has. */
    std::optional<std::chrono::steady_clock::time_point> firstRequestTime() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return firstRequestAt;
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
            if (! firstRequestAt)
                firstRequestAt = std::chrono::steady_clock::now();
            if (auto it = routes.find (path); it != routes.end())
                response = it->second;
        }

        if (response.delayMs > 0)
            juce::Thread::sleep (response.delayMs);

        std::string headers = "HTTP/1.1 " + std::to_string (response.status) + " "
                              + (response.status == 200 ? "OK" : "Other") + "\r\n";
        if (! response.location.empty())
            headers += "Location: " + response.location + "\r\n";
        headers += "Content-Type: application/json\r\n";
        if (response.delivery != Delivery::endless)
            headers += "Content-Length: " + std::to_string (response.body.size()) + "\r\n";
        headers += "Connection: close\r\n\r\n";

        switch (response.delivery)
        {
            case Delivery::whole:
                send (client, headers + response.body);
                return;
            case Delivery::neverAnswer:
                holdOpen (client);
                return;
            case Delivery::headersThenStall:
                if (send (client, headers))
                    holdOpen (client);
                return;
            case Delivery::trickle:
                if (! send (client, headers))
                    return;
                for (const char byte : response.body)
                {
                    if (threadShouldExit() || ! send (client, std::string (1, byte)))
                        return;
                    juce::Thread::sleep (50);
                }
                return;
            case Delivery::endless:
            {
                if (! send (client, headers))
                    return;
                const std::string chunk (256, ' ');
                while (! threadShouldExit() && send (client, chunk))
                    juce::Thread::sleep (20);
                return;
            }
        }
    }

    static bool send (juce::StreamingSocket& client, const std::string& bytes)
    {
        return client.write (bytes.data(), static_cast<int> (bytes.size())) == static_cast<int> (bytes.size());
    }

    // Keeps the connection open, saying nothing, until the client hangs up or
    // the server stops.
    void holdOpen (juce::StreamingSocket& client)
    {
        char byte;
        while (! threadShouldExit())
        {
            const auto ready = client.waitUntilReady (true, 50);
            if (ready < 0 || (ready == 1 && client.read (&byte, 1, false) <= 0))
                return;
        }
    }

    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    std::map<std::string, Response> routes;
    std::vector<std::string> requestPaths;
    std::optional<std::chrono::steady_clock::time_point> firstRequestAt;
};
