// SPDX-License-Identifier: Apache-2.0
// The library's only view of the operating system. Everything below has a POSIX
// implementation (library/platform/posix) and a Win32 one (library/platform/win32);
// CMake picks one half, so no other source needs to know which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavex::platform {

// ---------------------------------------------------------------- time

void sleep_ms(int milliseconds);

// Milliseconds from an arbitrary fixed point; never goes backwards.
std::int64_t monotonic_ms();

struct LocalTime {
    int year;     // four digits
    int month;    // 1..12
    int day;      // 1..31
    int weekday;  // 0 = Sunday .. 6 = Saturday
    int hour;     // 0..23
    int minute;
    int second;
};

// The computer's local wall-clock time, or nothing if the system cannot tell it.
std::optional<LocalTime> local_time_now();

// ---------------------------------------------------------------- threads

// One pointer per thread, with a clean-up called with it when its thread ends (compilers'
// own thread-local destructors misbehave on some Windows toolchains). Destroying the slot
// (library unload) stops the clean-ups for threads that are still running; on Windows it
// runs them at once instead.
#if defined(_WIN32)
#define TAVEX_PLATFORM_CALLBACK __stdcall  // what the system calls back
#else
#define TAVEX_PLATFORM_CALLBACK
#endif

class ThreadSlot {
public:
    using Cleanup = void(TAVEX_PLATFORM_CALLBACK*)(void* value);
    explicit ThreadSlot(Cleanup cleanup);
    ~ThreadSlot();
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;
    bool valid() const { return valid_; }
    void* get() const;
    void set(void* value);

private:
    std::uintptr_t key_ = 0;
    bool valid_ = false;
};

// ---------------------------------------------------------------- sockets

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;

// IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// Starts the platform's socket library for the lifetime of the object (Winsock 2.2 on
// Windows, nothing elsewhere). started() is false when it could not start or reported a
// major version other than 2.
class SocketLibrary {
public:
    SocketLibrary();
    ~SocketLibrary();
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

// Owns one socket and closes it when destroyed; move-only. It also remembers whether the
// socket was made non-blocking, which Winsock cannot be asked.
class Socket {
public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : handle_(handle) {}
    ~Socket() { reset(); }
    Socket(Socket&& other) noexcept : handle_(other.handle_), nonBlocking_(other.nonBlocking_) {
        other.handle_ = kInvalidSocket;
    }
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.handle_;
            nonBlocking_ = other.nonBlocking_;
            other.handle_ = kInvalidSocket;
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SocketHandle get() const { return handle_; }
    bool valid() const { return handle_ != kInvalidSocket; }
    bool nonBlocking() const { return nonBlocking_; }
    // Closes the socket now (if any); the object then owns none.
    void reset();
    // Gives the handle up without closing it (it was closed elsewhere).
    SocketHandle release() {
        const SocketHandle handle = handle_;
        handle_ = kInvalidSocket;
        return handle;
    }

private:
    friend bool set_nonblocking(Socket& socket);
    SocketHandle handle_ = kInvalidSocket;
    bool nonBlocking_ = false;
};

// Invalid sockets when the system has none to give.
Socket open_udp_socket();
Socket open_tcp_socket();
// Closes a handle no Socket owns any more. Only for a sweep at library unload, where
// the owners (objects of threads still running) cannot be reached.
void close_socket(SocketHandle socket);
// Ends both directions of a connection: a receive or send another thread is waiting in
// returns at once. The handle stays valid until it is closed.
void shutdown_socket(SocketHandle socket);

bool set_socket_timeouts(SocketHandle socket, int sendMs, int receiveMs);
bool set_socket_buffer_sizes(SocketHandle socket, int receiveBytes, int sendBytes);
bool set_nonblocking(Socket& socket);
bool set_reuse_address(SocketHandle socket);
bool bind_socket(SocketHandle socket, Ipv4Endpoint local);
bool listen_socket(SocketHandle socket, int backlog);
// listen_socket's backlog for as many pending connections as the system allows (Linux
// cuts it to net.core.somaxconn, Winsock picks its own maximum).
inline constexpr int kLargestBacklog = 0x7FFFFFFF;
std::optional<Ipv4Endpoint> local_endpoint(SocketHandle socket);

enum class ConnectOutcome { Connected, Refused, TimedOut, Failed };

// Time-outs below zero count as zero throughout: no socket call waits without a limit.

// Connects within timeoutMs; the socket's blocking mode is the same afterwards.
ConnectOutcome connect_socket(const Socket& socket, Ipv4Endpoint remote, int timeoutMs);

// Sends the whole buffer on a connected socket, waiting at most timeoutMs for room.
// Never raises SIGPIPE. Returns false if not everything could be sent.
bool send_bytes(SocketHandle socket, const std::uint8_t* data, std::size_t length, int timeoutMs);

// Sends one datagram. Returns false on failure.
bool send_datagram(SocketHandle socket, const std::uint8_t* data, std::size_t length, Ipv4Endpoint remote);

enum class ReceiveStatus { Data, TimedOut, Closed, Failed };

struct Received {
    ReceiveStatus status = ReceiveStatus::Failed;
    std::size_t bytes = 0;  // valid with Data
    Ipv4Endpoint from{};    // sender, for datagrams
};

// Reads away the datagrams already queued on a UDP socket, without waiting (at most a
// few hundred, so a flood cannot hold the caller). Returns how many there were.
std::size_t discard_queued_datagrams(SocketHandle socket);

// Waits up to timeoutMs (0: only what is already there) for one recv / recvfrom.
Received receive_bytes(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs);
Received receive_datagram(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity, int timeoutMs);

struct Accepted {
    Socket socket;
    Ipv4Endpoint peer{};
};

// Waits up to timeoutMs for a pending connection on a listening socket. The new socket
// has the listener's blocking mode on every platform.
std::optional<Accepted> accept_connection(const Socket& listener, int timeoutMs);

// One descriptor held back, so that a server out of descriptors can still take a pending
// connection and close it at once (the peer sees its connection end and may dial another
// host) instead of leaving it in the backlog for as long as the shortage lasts. Does
// nothing where sockets have no such limit (Windows).
class SpareDescriptor {
public:
    SpareDescriptor();
    ~SpareDescriptor();
    SpareDescriptor(const SpareDescriptor&) = delete;
    SpareDescriptor& operator=(const SpareDescriptor&) = delete;

    // Gives the spare up, takes one pending connection, closes it and takes the spare
    // again; true when a connection was turned away.
    bool turn_away_pending(const Socket& listener);

private:
    int spare_ = -1;
};

// A wait's time-out for a wait that only ends when something happens.
inline constexpr int kWaitWithoutLimit = -1;

// Sockets watched across waits (epoll on Linux, a kept WSAPoll array on Windows): what a
// wait costs depends on what happened, not on how many sockets are watched. Used by one
// thread at a time; a socket must be forgotten (or closed, on Linux) before its handle can
// be watched anew.
class WatchedSockets {
public:
    enum class Interest {
        // Reported on every wait while there are bytes, a pending connection, the peer's
        // end of stream or an error.
        Readable,
        // Reported once when the peer hangs up or the connection fails, then no more until
        // watched again. Where the system cannot watch for that alone (Windows), arriving
        // bytes report it too, with hungUp false.
        HangUp,
    };
    struct Event {
        std::uint64_t token = 0;
        bool hungUp = false;  // the peer's end of stream, or an error
    };

    WatchedSockets();
    ~WatchedSockets();
    WatchedSockets(const WatchedSockets&) = delete;
    WatchedSockets& operator=(const WatchedSockets&) = delete;
    bool valid() const;

    // Starts watching the socket, or changes what it is watched for; the token comes back
    // in its events.
    bool watch(SocketHandle socket, Interest interest, std::uint64_t token);
    void forget(SocketHandle socket);
    // Waits up to timeoutMs (kWaitWithoutLimit: no limit) and replaces events with what
    // happened: empty when the time ran out or the wait failed.
    void wait(std::vector<Event>& events, int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Something a WatchedSockets can watch that any thread can make readable: wakes a waiting
// thread without it polling (an eventfd on Linux, a loopback datagram socket on Windows).
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    bool valid() const { return handle_ != kInvalidSocket; }
    SocketHandle handle() const { return handle_; }
    void raise();
    // Reads away the raised signals; the handle is no longer readable.
    void clear();

private:
    SocketHandle handle_ = kInvalidSocket;
};

// ---------------------------------------------------------------- serial lines

// Windows comm time-out values; the POSIX half emulates their meaning with poll():
// a read ends when the buffer is full, when readInterval ms pass between two bytes after
// the first one, or after readTotalMultiplier * requested + readTotalConstant ms in all;
// a write fails when it takes longer than writeTotalMultiplier * length + writeTotalConstant.
// A zero means "not used" for the interval and, when both are zero, for the totals; with
// all three read values zero a read returns at once with what has already arrived.
struct SerialTimeouts {
    int readInterval = 0;
    int readTotalMultiplier = 0;
    int readTotalConstant = 0;
    int writeTotalMultiplier = 0;
    int writeTotalConstant = 0;
};

struct LineErrors {
    bool queried = false;    // the error query itself worked
    bool hadErrors = false;  // and reported pending errors (now cleared)
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    virtual bool set_queue_sizes(int inputBytes, int outputBytes) = 0;
    // Baud rate, 8 data bits, no parity, one stop bit; other settings stay as the
    // driver has them (on POSIX the line is also put into raw mode).
    virtual bool configure_line(int baudRate) = 0;
    virtual bool set_timeouts(const SerialTimeouts& timeouts) = 0;
    virtual void purge(bool abortWrites, bool clearOutput, bool abortReads, bool clearInput) = 0;
    virtual LineErrors clear_errors() = 0;
    // Reads up to capacity bytes under the time-outs; -1 when the read operation fails.
    virtual int read(std::uint8_t* buffer, std::size_t capacity) = 0;
    // Writes all bytes under the write time-outs; false on failure or time-out.
    virtual bool write(const std::uint8_t* data, std::size_t length) = 0;
};

// Opens a serial device for exclusive reading and writing; nullptr if it cannot be opened.
std::unique_ptr<SerialDevice> open_serial_device(const std::string& devicePath);

// Device that port "COM<n>" means when the host has not mapped it elsewhere
// (/dev/ttyS<n-1> on POSIX, \\.\COM<n> on Windows).
std::string default_serial_device(int portNumber);

// ---------------------------------------------------------------- files

// Only regular files are read or appended to: a FIFO or a device at the path would block
// the call for ever or never end. Neither function blocks on what the path names.

// The whole content of the regular file at path (bytes in the system's code page), or
// nothing when it cannot be opened, is no regular file or holds more than maxBytes.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t maxBytes);

// Appends the bytes to the regular file at path, creating it when missing. false, with
// nothing written, when it cannot be opened or is no regular file.
bool append_to_regular_file(const std::filesystem::path& path, std::string_view bytes);

// ---------------------------------------------------------------- run-time modules

using ModuleHandle = void*;

// Loads a module by file name from the system's safe search locations only
// (never the current directory). nullptr when it cannot be loaded.
ModuleHandle load_module(const std::string& fileName);
void* find_module_entry(ModuleHandle module, const char* name);
void free_module(ModuleHandle module);

// Keeps this library loaded until the process ends, whatever the host unloads. Called
// when a background thread starts: on Windows, joining that thread while the host's
// FreeLibrary holds the loader lock would deadlock. Nothing to do on POSIX, where an
// unload stops the thread safely.
void keep_library_loaded();

// File name of the outside voice module on this platform.
const char* voice_module_file_name();

}  // namespace tavex::platform
