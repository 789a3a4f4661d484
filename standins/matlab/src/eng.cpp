// The engine library over GNU Octave: the session is an octave-cli program reading commands on
// its standard input and printing on its standard output; array values travel in binary on two
// more pipes (its descriptors 3 and 4) through two helper functions written for it into a
// private folder, so every double arrives exactly as it was.
//
// Commands that answer nothing go out without waiting; a get, and an evaluation whose output is
// wanted, wait for their marker line. Text the session prints on its own is kept for the output
// buffer or dropped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "mxarray.h"

struct EngineObj {
    pid_t pid = -1;
    int cmd = -1;        // its standard input
    int out = -1;        // its standard output
    int to = -1;         // array values it reads (its descriptor 3)
    int from = -1;       // array values it writes (its descriptor 4)
    std::string folder;  // the helper functions
    std::string text;    // printed and not yet read
    char* buf = nullptr;
    int bufn = 0;
    bool dead = false;
};

namespace {

constexpr char kEvalMark[] =
    "\x01"
    "BRV\n";
constexpr char kArrayMark[] =
    "\x02"
    "BRV ";

// recv(m, n, c): an m x n array from descriptor 3, its imaginary part after its real part when
// c is 1. send(name): "<mark> m n c" on the output, then the values on descriptor 4; m is -1
// for a name that holds no numbers.
constexpr char kRecv[] =
    "function v = brv_engine_recv(m, n, c)\n"
    "  persistent fid\n"
    "  if isempty(fid), fid = fopen('/dev/fd/3', 'r'); end\n"
    "  v = reshape(fread(fid, m * n, 'double'), m, n);\n"
    "  if c, v = complex(v, reshape(fread(fid, m * n, 'double'), m, n)); end\n"
    "end\n";
constexpr char kSend[] =
    "function brv_engine_send(name)\n"
    "  persistent fid\n"
    "  if isempty(fid), fid = fopen('/dev/fd/4', 'w'); end\n"
    "  ok = evalin('base', sprintf('exist(''%s'', ''var'')', name)) == 1;\n"
    "  if ok, v = evalin('base', name); ok = (isnumeric(v) || islogical(v)) && ndims(v) == 2; end\n"
    "  if ~ok, fprintf('\\002BRV -1 0 0\\n'); fflush(stdout); return; end\n"
    "  v = double(v); c = ~isreal(v);\n"
    "  fprintf('\\002BRV %d %d %d\\n', rows(v), columns(v), c); fflush(stdout);\n"
    "  fwrite(fid, real(v), 'double');\n"
    "  if c, fwrite(fid, imag(v), 'double'); end\n"
    "  fflush(fid);\n"
    "end\n";

// A write that a session gone away cannot turn into SIGPIPE; while it waits for room, what the
// session prints is read, so that neither side waits on the other.
bool write_all(Engine* ep, int fd, const void* data, size_t size) {
    if (ep->dead) return false;
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const char* p = static_cast<const char*>(data);
    bool ok = true;
    while (size > 0) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {ep->out, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (fds[1].revents & POLLIN) {
            char chunk[4096];
            const ssize_t r = ::read(ep->out, chunk, sizeof chunk);
            if (r > 0) ep->text.append(chunk, static_cast<size_t>(r));
        }
        if (!(fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
        const ssize_t w = ::write(fd, p, size);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ok = false;
            break;
        }
        p += w;
        size -= static_cast<size_t>(w);
    }
    if (!ok && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!ok) ep->dead = true;
    return ok;
}

bool send_text(Engine* ep, const std::string& s) { return write_all(ep, ep->cmd, s.data(), s.size()); }

// Reads the output until it holds `mark` at the start of a line; what came before goes to the
// output buffer (or is dropped), the mark's line is returned without the mark.
bool read_mark(Engine* ep, const char* mark, std::string* line) {
    const size_t mlen = std::strlen(mark);
    for (;;) {
        size_t at = ep->text.find(mark);
        while (at != std::string::npos && at > 0 && ep->text[at - 1] != '\n') at = ep->text.find(mark, at + 1);
        const size_t end = at == std::string::npos ? at : ep->text.find('\n', at + mlen - 1);
        if (at != std::string::npos && end != std::string::npos) {
            if (ep->buf && ep->bufn > 0) {
                const size_t used = std::strlen(ep->buf);
                const size_t room = static_cast<size_t>(ep->bufn) - 1 - used;
                std::strncat(ep->buf, ep->text.c_str(), at < room ? at : room);
            }
            if (line) *line = ep->text.substr(at + mlen, end + 1 - (at + mlen));
            ep->text.erase(0, end + 1);
            return true;
        }
        if (ep->dead) return false;
        char chunk[4096];
        const ssize_t r = ::read(ep->out, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ep->dead = true;
            return false;
        }
        ep->text.append(chunk, static_cast<size_t>(r));
    }
}

bool read_all(Engine* ep, int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t r = ::read(fd, p, size);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ep->dead = true;
            return false;
        }
        p += r;
        size -= static_cast<size_t>(r);
    }
    return true;
}

// Octave's text of a single-quoted string holding s (line ends joined back by char(10)).
std::string quoted(const char* s) {
    std::string q = "['";
    for (; *s; ++s) {
        if (*s == '\'')
            q += "''";
        else if (*s == '\n')
            q += "' char(10) '";
        else if (*s != '\r')
            q += *s;
    }
    return q + "']";
}

bool write_helpers(Engine* ep) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brv_octave_XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) return false;
    ep->folder = name.data();
    for (const auto& [file, text] : {std::pair{"brv_engine_recv.m", kRecv}, std::pair{"brv_engine_send.m", kSend}}) {
        std::ofstream f(std::filesystem::path(ep->folder) / file);
        f << text;
        if (!f.flush()) return false;
    }
    return true;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void release(Engine* ep) {
    for (int* fd : {&ep->cmd, &ep->out, &ep->to, &ep->from}) close_fd(*fd);
    if (ep->pid > 0) {
        int status = 0;
        while (::waitpid(ep->pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (!ep->folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(ep->folder, ec);
    }
    delete ep;
}

// The session's program with its descriptors 0, 1, 3 and 4 on the pipes; false when it could not
// be started.
bool start(Engine* ep, const char* program) {
    int in[2], out[2], to[2], from[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(to, O_CLOEXEC) || ::pipe2(from, O_CLOEXEC))
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        ::dup2(to[0], 3);
        ::dup2(from[1], 4);
        const char* argv[] = {program, "--quiet", "--norc", "--no-history", "--no-line-editing", "--no-window-system",
                              nullptr};
        ::execvp(program, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(to[0]);
    ::close(from[1]);
    ep->cmd = in[1];
    ep->out = out[0];
    ep->to = to[1];
    ep->from = from[0];
    if (pid < 0) return false;
    ep->pid = pid;
    return true;
}

}  // namespace

Engine* engOpen(const char* startcmd) {
    auto* ep = new (std::nothrow) EngineObj;
    if (!ep) return nullptr;
    const char* program = startcmd && *startcmd ? startcmd : "octave-cli";
    if (!write_helpers(ep) || !start(ep, program)) {
        release(ep);
        return nullptr;
    }
    // The session answers its first marker only once it runs. A session ended by a signal
    // leaves no workspace file in the host's folder.
    const std::string setup =
        "warning('off', 'all'); more off; page_screen_output(false); crash_dumps_octave_core(false);\naddpath(" +
        quoted(ep->folder.c_str()) + ");\nfprintf('\\001BRV\\n'); fflush(stdout);\n";
    if (!send_text(ep, setup) || !read_mark(ep, kEvalMark, nullptr)) {
        ep->dead = true;
        release(ep);
        return nullptr;
    }
    return ep;
}

int engClose(Engine* ep) {
    if (!ep) return 1;
    const bool ok = !ep->dead && send_text(ep, "exit\n");
    release(ep);
    return ok ? 0 : 1;
}

int engEvalString(Engine* ep, const char* text) {
    if (!ep || !text) return 1;
    std::string c = "eval(" + quoted(text) + ", 'disp(lasterr())');\n";
    if (ep->buf && ep->bufn > 0) {
        ep->buf[0] = 0;
        c += "fprintf('\\001BRV\\n'); fflush(stdout);\n";
        return send_text(ep, c) && read_mark(ep, kEvalMark, nullptr) ? 0 : 1;
    }
    return send_text(ep, c) ? 0 : 1;
}

int engPutArray(Engine* ep, const mxArray* a) {
    if (!ep || !a || a->cls != mxDOUBLE_CLASS || a->name.empty()) return 1;
    char head[64];
    std::snprintf(head, sizeof head, " = brv_engine_recv(%d, %d, %d);\n", a->m, a->n, a->pi ? 1 : 0);
    if (!send_text(ep, a->name + head)) return 1;
    const size_t bytes = static_cast<size_t>(a->m) * a->n * sizeof(double);
    if (!write_all(ep, ep->to, a->pr, bytes)) return 1;
    return a->pi && !write_all(ep, ep->to, a->pi, bytes) ? 1 : 0;
}

mxArray* engGetArray(Engine* ep, const char* name) {
    if (!ep || !name || !*name) return nullptr;
    std::string line;
    if (!send_text(ep, "brv_engine_send(" + std::string(quoted(name)) + ");\n") || !read_mark(ep, kArrayMark, &line))
        return nullptr;
    int m = -1, n = 0, c = 0;
    if (std::sscanf(line.c_str(), "%d %d %d", &m, &n, &c) != 3 || m < 0 || n < 0) return nullptr;
    mxArray* a = mxCreateDoubleMatrix(m, n, c ? mxCOMPLEX : mxREAL);
    const size_t bytes = static_cast<size_t>(m) * n * sizeof(double);
    std::vector<double> sink;
    double* re = a ? a->pr : (sink.resize(static_cast<size_t>(m) * n), sink.data());
    // The values come whether or not there was room for them.
    if (!read_all(ep, ep->from, re, bytes) || (c && !read_all(ep, ep->from, a ? a->pi : re, bytes))) {
        mxDestroyArray(a);
        return nullptr;
    }
    if (a) mxSetName(a, name);
    return a;
}

int engOutputBuffer(Engine* ep, char* buf, int n) {
    if (!ep) return 1;
    ep->buf = n > 0 ? buf : nullptr;
    ep->bufn = n > 0 ? n : 0;
    if (ep->buf) ep->buf[0] = 0;
    return 0;
}
