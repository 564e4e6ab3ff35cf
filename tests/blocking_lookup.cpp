// Preloaded into the program by a process test: the lookup of one name
// blocks (as with a DNS server that never answers) and leaves a marker file
// when it starts; every other name goes to the real resolver.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    const char* blocked = std::getenv("ZZ_BLOCKED_NAME");
    if (node && blocked && std::strcmp(node, blocked) == 0) {
        const char* marker = std::getenv("ZZ_BLOCKED_MARKER");
        if (marker) {
            int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) close(fd);
        }
        sleep(30);
        return EAI_AGAIN;
    }
    const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real ? real(node, service, hints, res) : EAI_FAIL;
}
