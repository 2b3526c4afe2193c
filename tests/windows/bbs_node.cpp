// A one-caller BBS node for Windows, as the end-to-end run under wine uses it: it accepts one
// TCP caller on 127.0.0.1:PORT, writes DOOR32.SYS (comm type 2) with the accepted socket's handle
// on line 2 into the current folder, starts the door with handles inherited, and ends with the
// door's exit code. With -H it writes no drop file and names the socket on the door's command
// line instead (`DOOR CONFIG -H <handle>`), for a configuration whose line 1 names its own drop
// file. It prints when the door's process ended, in seconds since 1970 (the caller's clock), so
// that a test can tell how soon the door noticed a hang-up.
//   bbs_node PORT DOOR CONFIG [-H]
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "bbs_node: %s failed (%d, %lu)\n", what, WSAGetLastError(), GetLastError());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_switch = argc == 5 && std::string(argv[4]) == "-H";
  if (argc != 4 && !by_switch) {
    std::fprintf(stderr, "usage: bbs_node PORT DOOR CONFIG [-H]\n");
    return 2;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return Fail("bind");
  if (listen(listener, 1) != 0) return Fail("listen");
  std::printf("listening\n");
  std::fflush(stdout);
  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept");
  closesocket(listener);
  // The door must get the socket; accept() gives an inheritable one, and this makes sure of it.
  SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  const std::string handle = std::to_string(static_cast<unsigned long long>(caller));
  std::string command = std::string("\"") + argv[2] + "\" " + argv[3];
  if (by_switch) {
    command += " -H " + handle;
  } else {
    const std::string door32 =
        "2\r\n" + handle +
        "\r\n38400\r\nWine Test BBS\r\n1\r\nAl Bo\r\nAlbo\r\n100\r\n60\r\n1\r\n3\r\n";
    FILE* drop = std::fopen("DOOR32.SYS", "wb");
    if (drop == nullptr || std::fwrite(door32.data(), 1, door32.size(), drop) != door32.size() ||
        std::fclose(drop) != 0)
      return Fail("writing DOOR32.SYS");
    command += " -D DOOR32.SYS";
  }

  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return Fail("CreateProcess");
  closesocket(caller);  // the door has its own handle now
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  FILETIME created, ended, kernel, user;
  if (GetProcessTimes(process.hProcess, &created, &ended, &kernel, &user)) {
    // FILETIME counts 100 ns from 1601; the Unix epoch is 11644473600 s later.
    const unsigned long long ticks =
        (static_cast<unsigned long long>(ended.dwHighDateTime) << 32) | ended.dwLowDateTime;
    std::printf("door ended at %.4f\n", static_cast<double>(ticks) / 1e7 - 11644473600.0);
  }
  std::printf("door exit %lu\n", code);
  return static_cast<int>(code);
}
