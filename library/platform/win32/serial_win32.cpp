// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "platform/platform.h"
#include "platform/win32/win32_headers.h"

namespace tavex::platform {
namespace {

// Negative values become 0; a plain cast would turn -1 into 4294967295.
DWORD as_dword(int value) { return value > 0 ? static_cast<DWORD>(value) : 0; }

// Owns a handle that must already be valid, since the destructor closes it without a test.
class Win32SerialDevice final : public SerialDevice {
public:
    explicit Win32SerialDevice(HANDLE handle) : handle_(handle) {}
    ~Win32SerialDevice() override { CloseHandle(handle_); }

    bool set_queue_sizes(int inputBytes, int outputBytes) override {
        return SetupComm(handle_, as_dword(inputBytes), as_dword(outputBytes)) != FALSE;
    }

    // Reads the driver's present settings, changes speed and framing to 8 data bits, no parity and
    // one stop bit, and writes the whole block back.
    bool configure_line(int baudRate) override {
        if (baudRate <= 0) return false;
        DCB line{};
        line.DCBlength = sizeof line;
        if (!GetCommState(handle_, &line)) return false;
        // Flow control and everything else stay as the driver reports them.
        line.BaudRate = static_cast<DWORD>(baudRate);
        line.ByteSize = 8;
        line.Parity = NOPARITY;
        line.StopBits = ONESTOPBIT;
        return SetCommState(handle_, &line) != FALSE;
    }

    bool set_timeouts(const SerialTimeouts& timeouts) override {
        COMMTIMEOUTS comm{};
        comm.ReadIntervalTimeout = as_dword(timeouts.readInterval);
        comm.ReadTotalTimeoutMultiplier = as_dword(timeouts.readTotalMultiplier);
        comm.ReadTotalTimeoutConstant = as_dword(timeouts.readTotalConstant);
        comm.WriteTotalTimeoutMultiplier = as_dword(timeouts.writeTotalMultiplier);
        comm.WriteTotalTimeoutConstant = as_dword(timeouts.writeTotalConstant);
        // All-zero read values would make Windows wait until the buffer is full; this
        // layer means "return what is there", which Windows spells MAXDWORD, 0, 0.
        if (comm.ReadIntervalTimeout == 0 && comm.ReadTotalTimeoutMultiplier == 0 &&
            comm.ReadTotalTimeoutConstant == 0) {
            comm.ReadIntervalTimeout = MAXDWORD;
        }
        return SetCommTimeouts(handle_, &comm) != FALSE;
    }

    // Each flag selects one action, so pending calls can be aborted without emptying a queue, or
    // the reverse.
    void purge(bool abortWrites, bool clearOutput, bool abortReads, bool clearInput) override {
        DWORD flags = (abortWrites ? PURGE_TXABORT : 0) | (clearOutput ? PURGE_TXCLEAR : 0) |
                      (abortReads ? PURGE_RXABORT : 0) | (clearInput ? PURGE_RXCLEAR : 0);
        if (flags != 0) PurgeComm(handle_, flags);
    }

    // Besides reporting the errors, ClearCommError resets the port's error state so that input and
    // output can go on. If the query itself fails, no line error is claimed.
    LineErrors clear_errors() override {
        DWORD errors = 0;
        COMSTAT status{};
        bool queried = ClearCommError(handle_, &errors, &status) != FALSE;
        return LineErrors{queried, queried && errors != 0};
    }

    // 0 means that nothing arrived within the timeouts, -1 that the call failed. The cap of
    // 0x7fffffff keeps the count within int.
    int read(std::uint8_t* buffer, std::size_t capacity) override {
        DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, 0x7fffffff));
        DWORD got = 0;
        if (!ReadFile(handle_, buffer, wanted, &got, nullptr)) return -1;
        return static_cast<int>(got);
    }

    bool write(const std::uint8_t* data, std::size_t length) override {
        while (length > 0) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 0x7fffffff));
            DWORD written = 0;
            // A short write means the write time-out ran out.
            if (!WriteFile(handle_, data, chunk, &written, nullptr) || written != chunk) {
                return false;
            }
            // Advancing by chunk is exact because a shorter write has already returned.
            data += chunk;
            length -= chunk;
        }
        return true;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<SerialDevice> open_serial_device(const std::string& devicePath) {
    if (devicePath.empty()) return nullptr;
    // No sharing: the port is ours alone while it is open.
    HANDLE handle =
        CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    SetCommMask(handle, EV_RXCHAR);
    return std::make_unique<Win32SerialDevice>(handle);
}

// The device namespace form works for every port number, COM10 and above included.
std::string default_serial_device(int portNumber) { return "\\\\.\\COM" + std::to_string(portNumber); }

}  // namespace tavex::platform
