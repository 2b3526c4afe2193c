// A one-caller BBS node for Windows, as the end-to-end run under wine uses it: it accepts one
// TCP caller on 127.0.0.1:PORT, writes DOOR32.SYS (comm type 2) with the accepted socket's handle
// on line 2 into the current folder, starts the door with handles inherited, and ends with the
// door's exit code.
//   bbs_node PORT DOOR CONFIG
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
  if (argc != 4) {
    std::fprintf(stderr, "usage: bbs_node PORT DOOR CONFIG\n");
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

  const std::string door32 =
      "2\r\n" + std::to_string(static_cast<unsigned long long>(caller)) +
      "\r\n38400\r\nWine Test BBS\r\n1\r\nAl Bo\r\nAlbo\r\n100\r\n60\r\n1\r\n3\r\n";
  FILE* drop = std::fopen("DOOR32.SYS", "wb");
  if (drop == nullptr || std::fwrite(door32.data(), 1, door32.size(), drop) != door32.size() ||
      std::fclose(drop) != 0)
    return Fail("writing DOOR32.SYS");

  std::string command = std::string("\"") + argv[2] + "\" " + argv[3] + " -D DOOR32.SYS";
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
  std::printf("door exit %lu\n", code);
  return static_cast<int>(code);
}
