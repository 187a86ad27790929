// SPDX-License-Identifier: Apache-2.0
#include "transport/thread_udp_socket.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/settings.h"
#include "transport/ipv4_text.h"
#include "transport/net_exchange.h"

namespace tavex {
namespace {

// The kept sockets of all threads, so that unloading the library closes those of threads
// that are still running. Never destroyed: a thread may end after the library's static
// objects are gone.
struct KeptSockets {
    std::mutex lock;
    std::unordered_set<platform::SocketHandle> open;
    // Set once unloading closed them all; read on every send without the lock.
    std::atomic<bool> closed{false};
};

KeptSockets& Kept() {
    // In static storage rather than on the heap, so that an unloaded library leaves
    // nothing allocated behind.
    alignas(KeptSockets) static unsigned char storage[sizeof(KeptSockets)];
    static KeptSockets* kept = new (storage) KeptSockets;
    return *kept;
}

struct LocalBinding {
    std::string ip;
    int port = 0;
    bool operator==(const LocalBinding&) const = default;
};

LocalBinding CurrentBinding() { return {*LocalIp(), LocalPort()}; }

// The settings name the local address and port. "127.0.0.1" means any address; a text
// that is no IPv4 address leaves the source to the system (a socket not bound on purpose
// counts as bound as asked). A failed bind is not an error: the system then picks the source.
bool BindAsSettingsSay(platform::SocketHandle socket, const LocalBinding& binding) {
    platform::Ipv4Endpoint local{0, static_cast<std::uint16_t>(binding.port & 0xFFFF)};
    if (binding.ip != kAnyLocalIpText) {
        const auto address = ParseDottedIpv4(binding.ip);
        if (!address) return true;
        local.address = *address;
    }
    return platform::bind_socket(socket, local);
}

class ThreadSocket {
public:
    ~ThreadSocket() { Close(); }

    // The thread's socket, fit for a send under the current settings; invalid when none
    // could be kept.
    platform::SocketHandle Current() {
        // After unload closed the kept sockets, each send makes its own.
        if (Kept().closed.load(std::memory_order_acquire)) return platform::kInvalidSocket;
        const std::uint32_t version = LocalBindingVersion();
        // Setting the same local address and port again asks for the port once more.
        if (socket_.valid() && version != bindingVersion_) {
            if (portTaken_ || !(CurrentBinding() == binding_)) Close();
        }
        bindingVersion_ = version;
        if (!socket_.valid() && !Make(CurrentBinding())) return platform::kInvalidSocket;
        // The time-outs follow the settings without a new socket.
        const int sendTimeOut = SendTimeOut(), receiveTimeOut = ReceiveTimeOut();
        if (sendTimeOut != sendTimeOut_ || receiveTimeOut != receiveTimeOut_) {
            platform::set_socket_timeouts(socket_.get(), sendTimeOut, receiveTimeOut);
            sendTimeOut_ = sendTimeOut;
            receiveTimeOut_ = receiveTimeOut;
        }
        return socket_.get();
    }

private:
    bool Make(const LocalBinding& binding) {
        auto library = std::make_unique<platform::SocketLibrary>();
        if (!library->started()) return false;
        LocalBinding kept = binding;
        platform::Socket socket = platform::open_udp_socket();
        if (!socket.valid()) return false;
        // Another thread or program holds the port: the socket is kept all the same and the
        // system picks its source, as for a failed bind anywhere; trying the port again on
        // every send would cost each send a socket of its own.
        portTaken_ = !BindAsSettingsSay(socket.get(), binding);
        {
            std::lock_guard<std::mutex> hold(Kept().lock);
            Kept().open.insert(socket.get());
        }
        library_ = std::move(library);
        socket_ = std::move(socket);
        binding_ = std::move(kept);
        sendTimeOut_ = receiveTimeOut_ = -1;
        return true;
    }

    void Close() {
        if (!socket_.valid()) return;
        {
            std::lock_guard<std::mutex> hold(Kept().lock);
            // Closed here only while still ours: unload closes them all, and the number
            // may be reused by then.
            if (Kept().open.erase(socket_.get()) != 0) {
                socket_.reset();
            } else {
                socket_.release();
            }
        }
        library_.reset();
    }

    platform::Socket socket_;
    std::unique_ptr<platform::SocketLibrary> library_;  // Winsock closes sockets at its last cleanup
    LocalBinding binding_;
    bool portTaken_ = false;  // the bind failed: tried again only when the settings are set again
    std::uint32_t bindingVersion_ = 0;
    int sendTimeOut_ = -1;
    int receiveTimeOut_ = -1;
};

void TAVEX_PLATFORM_CALLBACK DeleteThreadSocket(void* socket) { delete static_cast<ThreadSocket*>(socket); }

// Not a thread_local object: its destructor would be unsafe with some Windows toolchains
// and at unload.
platform::ThreadSlot threadSockets(&DeleteThreadSocket);

ThreadSocket* ThisThreadsSocket() {
    if (!threadSockets.valid()) return nullptr;
    auto* socket = static_cast<ThreadSocket*>(threadSockets.get());
    if (socket == nullptr) {
        socket = new ThreadSocket;
        threadSockets.set(socket);
    }
    return socket;
}

// Library unload: sockets of threads that are still running go now.
struct CloseKeptAtUnload {
    ~CloseKeptAtUnload() {
        std::lock_guard<std::mutex> hold(Kept().lock);
        Kept().closed.store(true, std::memory_order_release);
        for (const platform::SocketHandle socket : Kept().open) platform::close_socket(socket);
        // Gives the buckets back too, not only the entries.
        std::unordered_set<platform::SocketHandle>().swap(Kept().open);
    }
} closeKeptAtUnload;

}  // namespace

platform::SocketHandle ThreadUdpSocket() {
    ThreadSocket* kept = ThisThreadsSocket();
    return kept ? kept->Current() : platform::kInvalidSocket;
}

platform::Socket OneShotUdpSocket() {
    const LocalBinding binding = CurrentBinding();
    platform::Socket socket = OpenConfiguredSocket(false);
    if (socket.valid()) BindAsSettingsSay(socket.get(), binding);
    return socket;
}

}  // namespace tavex
