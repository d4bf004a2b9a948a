// A stand-in for the resolver, preloaded into a program under test: it answers the lookups of
// names that end in ".test" (a top-level name reserved for testing, which no real resolver
// knows) from a file that the test writes, and passes every other name to the real resolver.
//
// TAGPUSH_TEST_NAMES names the file. Each line is "NAME ANSWER [await=PATH|hold=N]": the first
// lookup of NAME takes its first line, the second its second, and so on; past its last line the
// last one holds. ANSWER is a dotted IPv4 address, or "none" for a name that does not resolve. With
// await=PATH the lookup waits until PATH exists (a resolver that is slow until the test says
// otherwise), for up to kAwaitLimit. With hold=N the lookup leaves only N descriptors free in the
// program, holding the others open for the rest of its life (a resolver that keeps its files,
// or another part of the program that took them). Each lookup served adds the line "NAME ANSWER" to
// the file named as the answers with ".log" appended, followed by " released" or " timed out" when
// it waited. It uses the C library alone, so that it suits any program, whatever C++ runtime that
// program carries.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSuffix = ".test";
constexpr int kAwaitLimitMs = 20000;
constexpr int kAwaitPollMs = 5;
constexpr int kMostNames = 64;
constexpr size_t kWord = 1024;
constexpr int kMostHeld = 4096;

struct Answer {
  char address[kWord];  // dotted, or "none"
  char await[kWord];    // a path to wait for, or empty
  int hold = -1;        // the descriptors to leave free, or -1 to leave them alone
};

// The lookups served per name.
pthread_mutex_t counts_mutex = PTHREAD_MUTEX_INITIALIZER;
char count_names[kMostNames][kWord];
size_t counts[kMostNames];
int names_counted = 0;

bool ours(const char* node) {
  if (node == nullptr) return false;
  const size_t length = std::strlen(node), suffix = std::strlen(kSuffix);
  return length > suffix && length < kWord && std::strcmp(node + length - suffix, kSuffix) == 0;
}

// Which lookup of `name` this is, from 0.
size_t next_turn(const char* name) {
  pthread_mutex_lock(&counts_mutex);
  size_t turn = 0;
  int i = 0;
  while (i < names_counted && std::strcmp(count_names[i], name) != 0) ++i;
  if (i < names_counted) {
    turn = counts[i]++;
  } else if (names_counted < kMostNames) {
    std::strcpy(count_names[names_counted], name);
    counts[names_counted++] = 1;
  }
  pthread_mutex_unlock(&counts_mutex);
  return turn;
}

// The answer for lookup `turn` of `name`; false when the file has none for it.
bool answer_for(const char* name, size_t turn, Answer& answer) {
  const char* path = std::getenv("TAGPUSH_TEST_NAMES");
  if (path == nullptr) return false;
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  char line[3 * kWord + 8];
  size_t seen = 0;
  bool found = false;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    char word[3][kWord] = {};
    const int words = std::sscanf(line, "%1023s %1023s %1023s", word[0], word[1], word[2]);
    if (words < 2 || std::strcmp(name, word[0]) != 0) continue;
    std::strcpy(answer.address, word[1]);
    answer.await[0] = '\0';
    answer.hold = -1;
    if (words == 3 && std::strncmp(word[2], "await=", 6) == 0)
      std::strcpy(answer.await, word[2] + 6);
    if (words == 3 && std::strncmp(word[2], "hold=", 5) == 0) answer.hold = std::atoi(word[2] + 5);
    found = true;
    if (seen++ == turn) break;
  }
  std::fclose(file);
  return found;
}

void log_lookup(const char* name, const Answer& answer, const char* how) {
  char log[kWord + 8];
  std::snprintf(log, sizeof log, "%s.log", std::getenv("TAGPUSH_TEST_NAMES"));
  FILE* file = std::fopen(log, "ae");
  if (file == nullptr) return;
  std::fprintf(file, "%s %s%s%s\n", name, answer.address, how[0] != '\0' ? " " : "", how);
  std::fclose(file);
}

// Waits until `path` exists, up to kAwaitLimitMs; false when it did not come.
bool await_path(const char* path) {
  const timespec pause{0, kAwaitPollMs * 1000000L};
  for (int waited = 0; waited < kAwaitLimitMs; waited += kAwaitPollMs) {
    if (::access(path, F_OK) == 0) return true;
    ::nanosleep(&pause, nullptr);
  }
  return ::access(path, F_OK) == 0;
}

// Opens /dev/null until the program may open no more, then closes `left` of them; the rest stay
// open until the program ends.
void hold_all_but(int left) {
  static int held[kMostHeld];
  int count = 0;
  while (count < kMostHeld) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    held[count++] = fd;
  }
  for (int i = 0; i < left && count > 0; ++i) ::close(held[--count]);
}

int serve(const char* name, const addrinfo* hints, addrinfo** result) {
  Answer answer{};
  if (!answer_for(name, next_turn(name), answer)) return EAI_NONAME;
  if (answer.hold >= 0) hold_all_but(answer.hold);
  const char* how = "";
  if (answer.await[0] != '\0') how = await_path(answer.await) ? "released" : "timed out";
  log_lookup(name, answer, how);
  in_addr address{};
  if (::inet_pton(AF_INET, answer.address, &address) != 1) return EAI_NONAME;  // "none"
  if (hints != nullptr && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET) {
    return EAI_ADDRFAMILY;
  }
  // One allocation holding the entry and its address, as the C library's freeaddrinfo expects.
  struct Entry {
    addrinfo info;
    sockaddr_in address;
  };
  auto* entry = static_cast<Entry*>(std::calloc(1, sizeof(Entry)));
  if (entry == nullptr) return EAI_MEMORY;
  entry->address.sin_family = AF_INET;
  entry->address.sin_addr = address;
  entry->info.ai_family = AF_INET;
  entry->info.ai_socktype =
      hints != nullptr && hints->ai_socktype != 0 ? hints->ai_socktype : SOCK_STREAM;
  entry->info.ai_protocol = entry->info.ai_socktype == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP;
  entry->info.ai_addrlen = sizeof entry->address;
  entry->info.ai_addr = reinterpret_cast<sockaddr*>(&entry->address);
  *result = &entry->info;
  return 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  if (ours(node)) return serve(node, hints, result);
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  if (real == nullptr) return EAI_SYSTEM;
  return real(node, service, hints, result);
}
