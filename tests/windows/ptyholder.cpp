// SPDX-License-Identifier: MIT
// A serial line for the Windows tests, on the Linux side of Wine: opens a
// pseudo-terminal in raw mode, puts the bytes of its argument on the line as
// received bytes nobody has read yet, prints the terminal's path, and holds
// both ends until it is ended. scripts/test-windows links a COM port of
// Wine's to that path.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ptyholder BYTES\n");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("ptyholder: pseudo-terminal");
        return 1;
    }
    const char *path = ptsname(master);
    const int line = path ? open(path, O_RDWR | O_NOCTTY) : -1;
    termios raw{};
    if (line < 0 || tcgetattr(line, &raw) != 0) {
        std::perror("ptyholder: terminal");
        return 1;
    }
    // Raw: the bytes wait as they are, with no line to complete and no echo.
    cfmakeraw(&raw);
    const std::size_t size = std::strlen(argv[1]);
    if (tcsetattr(line, TCSANOW, &raw) != 0 ||
        write(master, argv[1], size) != static_cast<ssize_t>(size)) {
        std::perror("ptyholder: bytes");
        return 1;
    }
    std::printf("%s\n", path);
    std::fflush(stdout);
    for (;;)
        pause();
}
