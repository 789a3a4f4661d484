// The engine library over GNU Octave: the session is an octave-cli program reading commands on
// its standard input and printing on its standard output; array values travel in binary on two
// more pipes (its descriptors 3 and 4) through helper functions written for it into a private
// folder, so every double arrives exactly as it was.
//
// Puts and evaluations that answer nothing wait in the engine until something must be answered:
// then they go out with the request, as one exchange. A get of several arrays asks for them all
// at once; their headers and values come back in one write of the session. An evaluation whose
// output is wanted waits for its marker line. Text the session prints on its own is kept for the
// output buffer or dropped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <tuple>
#include <unordered_map>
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
    // What waits for the next exchange: commands, the values they read from descriptor 3, and
    // the puts not yet turned into commands (names and shapes, their values already queued).
    struct Put {
        std::string name;
        int m, n;
        bool complex;
    };
    std::string commands;
    std::string values;
    std::vector<Put> puts;
    std::string received;  // from descriptor 4, not yet taken
    // Doubles the workspace holds for certain under these names (their shape and values, as
    // `known_form` writes them), from the puts and gets since the last evaluation: a put of the
    // same again changes nothing and is not sent.
    std::unordered_map<std::string, std::string> known;
    // Texts sent (the puts, calls and gets of a model's every call), each with the script of the
    // helper folder that holds it once it came a second time; empty before.
    std::unordered_map<std::string, std::string> scripts;
    int made = 0;
};

namespace {

constexpr char kEvalMark[] =
    "\x01"
    "BRV\n";

// recv(n): n values from descriptor 3, which the commands after it share out. send(a, b, ...):
// on descriptor 4, in one write, a header of three values an array (rows, columns, and flags: 1
// complex, 2 held as another class than double; -1 0 0 for one that holds no numbers), then each
// array's values as doubles, its imaginary part after its real part. send_named: the same for
// workspace variables named, where some may not exist.
constexpr char kRecv[] =
    "function x = brv_engine_recv(n)\n"
    "  persistent fid\n"
    "  if isempty(fid), fid = fopen('/dev/fd/3', 'r'); end\n"
    "  x = fread(fid, n, 'double');\n"
    "end\n";
constexpr char kSend[] =
    "function brv_engine_send(varargin)\n"
    "  persistent fid\n"
    "  if isempty(fid), fid = fopen('/dev/fd/4', 'w'); end\n"
    "  h = [cellfun('size', varargin, 1); cellfun('size', varargin, 2); ~cellfun('isreal', varargin)];\n"
    "  d = cellfun('isclass', varargin, 'double');\n"
    "  if all(d) && all(cellfun('ndims', varargin) == 2) && ~any(h(3, :)) "
    "&& all(h(1, :) == 1 | (h(1, :) == 0 & h(2, :) == 0))\n"
    "    fwrite(fid, [h(:).', varargin{:}], 'double');\n"
    "  else\n"
    "    ok = (cellfun('isnumeric', varargin) | cellfun('islogical', varargin)) & cellfun('ndims', varargin) == 2;\n"
    "    h(3, :) = h(3, :) + 2 * ~d;\n"
    "    h(1, ~ok) = -1; h(2, ~ok) = 0; h(3, ~ok) = 0;\n"
    "    v = cell(2, nargin);\n"
    "    for k = find(ok)\n"
    "      x = double(varargin{k});\n"
    "      v{1, k} = real(x(:));\n"
    "      if mod(h(3, k), 2), v{2, k} = imag(x(:)); end\n"
    "    end\n"
    "    fwrite(fid, [h(:); vertcat(v{:})], 'double');\n"
    "  end\n"
    "  fflush(fid);\n"
    "end\n";
constexpr char kSendNamed[] =
    "function brv_engine_send_named(varargin)\n"
    "  v = cell(size(varargin));\n"
    "  for k = 1:nargin\n"
    "    if evalin('base', sprintf('exist(''%s'', ''var'')', varargin{k})) == 1\n"
    "      v{k} = evalin('base', varargin{k});\n"
    "    else\n"
    "      v{k} = struct();\n"
    "    end\n"
    "  end\n"
    "  brv_engine_send(v{:});\n"
    "end\n";

// Scripts the helper folder holds at most, and texts remembered to see whether they come again.
constexpr size_t kScripts = 256;

// The script that holds a text sent before, which the session then runs from its file parsed
// once (a text parsed anew at each call costs the session more than the call itself); empty the
// first time, or when the folder takes no more. A new script is announced to the session's path.
std::string script_of(Engine* ep, const std::string& text, bool* fresh) {
    *fresh = false;
    auto it = ep->scripts.find(text);
    if (it == ep->scripts.end()) {
        if (ep->scripts.size() < kScripts) ep->scripts.emplace(text, std::string());
        return std::string();
    }
    if (!it->second.empty()) return it->second;
    const std::string name = "brv_s" + std::to_string(ep->scripts.size()) + "_" + std::to_string(++ep->made);
    std::ofstream f(std::filesystem::path(ep->folder) / (name + ".m"));
    f << "1;\n" << text << "\n";  // a first statement keeps it a script whatever the text
    if (!f.flush()) return std::string();
    *fresh = true;
    return it->second = name;
}

// A command of our own: the text, or the script that holds it.
std::string command_of(Engine* ep, const std::string& text) {
    bool fresh = false;
    const std::string script = script_of(ep, text, &fresh);
    if (script.empty()) return text + "\n";
    return (fresh ? "rehash; " : "") + script + "\n";
}

// An array of doubles as the workspace holds it: its shape, whether complex, its values.
std::string known_form(int m, int n, bool complex, const double* re, const double* im) {
    const size_t bytes = size_t(m) * n * sizeof(double);
    std::string f(reinterpret_cast<const char*>(&m), sizeof m);
    f.append(reinterpret_cast<const char*>(&n), sizeof n);
    f += complex ? 'c' : 'r';
    if (bytes) f.append(reinterpret_cast<const char*>(re), bytes);
    if (complex && bytes) f.append(reinterpret_cast<const char*>(im), bytes);
    return f;
}

// A workspace name the commands can hold as it stands.
bool identifier(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The queued puts as commands: one read of their values, then each array made from its part.
void commands_of_puts(Engine* ep) {
    if (ep->puts.empty()) return;
    size_t total = 0;
    for (const EngineObj::Put& p : ep->puts) total += size_t(p.m) * p.n * (p.complex ? 2 : 1);
    std::string c = "brv_x = brv_engine_recv(" + std::to_string(total) + ");";
    size_t at = 1;
    for (const EngineObj::Put& p : ep->puts) {
        const size_t k = size_t(p.m) * p.n;
        const std::string shape = ", " + std::to_string(p.m) + ", " + std::to_string(p.n) + ")";
        auto part = [&](size_t from) {
            if (k == 1 && p.m == 1) return "brv_x(" + std::to_string(from) + ")";
            return "reshape(brv_x(" + std::to_string(from) + ":" + std::to_string(from + k - 1) + ")" + shape;
        };
        c += " " + p.name + " = ";
        c += p.complex ? "complex(" + part(at) + ", " + part(at + k) + ");" : part(at) + ";";
        at += k * (p.complex ? 2 : 1);
    }
    ep->commands += command_of(ep, c);  // brv_x stays: clearing it takes longer than all the puts
    ep->puts.clear();
}

// Sends what waits (commands and values) while it reads what the session prints and the values
// it sends, so that neither side waits on the other, until `done` holds once all went; false
// when the session went away. Printed text is kept only for the output buffer or a marker.
template <class Done>
bool exchange(Engine* ep, bool keep_text, Done done) {
    if (ep->dead) return false;
    commands_of_puts(ep);
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    size_t sent_commands = 0, sent_values = 0;
    bool ok = true;
    for (;;) {
        const bool commands = sent_commands < ep->commands.size(), values = sent_values < ep->values.size();
        if (!commands && !values && done()) break;
        pollfd fds[4] = {{ep->out, POLLIN, 0},
                         {ep->from, POLLIN, 0},
                         {commands ? ep->cmd : -1, POLLOUT, 0},
                         {values ? ep->to : -1, POLLOUT, 0}};
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        char chunk[65536];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = ::read(ep->out, chunk, sizeof chunk);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
                ok = false;
                break;
            }
            if (r > 0 && (keep_text || ep->buf)) ep->text.append(chunk, size_t(r));
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = ::read(ep->from, chunk, sizeof chunk);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
                ok = false;
                break;
            }
            if (r > 0) ep->received.append(chunk, size_t(r));
        }
        for (auto [fd, revents, data, sent] : {std::tuple{ep->cmd, fds[2].revents, &ep->commands, &sent_commands},
                                               std::tuple{ep->to, fds[3].revents, &ep->values, &sent_values}}) {
            if (!(revents & (POLLOUT | POLLERR | POLLHUP))) continue;
            const ssize_t w = ::write(fd, data->data() + *sent, data->size() - *sent);
            if (w < 0 && errno != EINTR && errno != EAGAIN) ok = false;
            if (w > 0) *sent += size_t(w);
        }
        if (!ok) break;
    }
    ep->commands.clear();
    ep->values.clear();
    if (!ok && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!ok) ep->dead = true;
    return ok;
}

// Finds `mark` at the start of a line of the printed text: what came before goes to the output
// buffer (or is dropped), and the mark's line goes.
bool take_mark(Engine* ep, const char* mark) {
    const size_t mlen = std::strlen(mark);
    size_t at = ep->text.find(mark);
    while (at != std::string::npos && at > 0 && ep->text[at - 1] != '\n') at = ep->text.find(mark, at + 1);
    const size_t end = at == std::string::npos ? at : ep->text.find('\n', at + mlen - 1);
    if (at == std::string::npos || end == std::string::npos) return false;
    if (ep->buf && ep->bufn > 0) {
        const size_t used = std::strlen(ep->buf);
        const size_t room = static_cast<size_t>(ep->bufn) - 1 - used;
        std::strncat(ep->buf, ep->text.c_str(), at < room ? at : room);
    }
    ep->text.erase(0, end + 1);
    return true;
}

// Waits for the marker line that follows everything sent.
bool synchronise(Engine* ep) {
    ep->commands += "fprintf('\\001BRV\\n'); fflush(stdout);\n";
    return exchange(ep, true, [ep] { return take_mark(ep, kEvalMark); });
}

// The bytes the answer of `count` arrays takes, once its header has come; 0 before.
size_t answer_size(const std::string& r, int count) {
    const size_t head = 24 * size_t(count);
    if (r.size() < head) return 0;
    size_t total = head;
    for (int k = 0; k < count; ++k) {
        double h[3];
        std::memcpy(h, r.data() + 24 * size_t(k), sizeof h);
        if (h[0] > 0 && h[1] > 0) total += 8 * size_t(h[0]) * size_t(h[1]) * ((int(h[2]) & 1) ? 2 : 1);
    }
    return total;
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
    for (const auto& [file, text] : {std::pair{"brv_engine_recv.m", kRecv}, std::pair{"brv_engine_send.m", kSend},
                                     std::pair{"brv_engine_send_named.m", kSendNamed}}) {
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
    // A write takes what the pipe has room for, so that the exchange goes on reading meanwhile.
    for (int fd : {ep->cmd, ep->to}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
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
    ep->commands =
        "warning('off', 'all'); more off; page_screen_output(false); crash_dumps_octave_core(false);\naddpath(" +
        quoted(ep->folder.c_str()) + ");\n";
    if (!synchronise(ep)) {
        ep->dead = true;
        release(ep);
        return nullptr;
    }
    return ep;
}

int engClose(Engine* ep) {
    if (!ep) return 1;
    ep->commands += "exit\n";
    const bool ok = exchange(ep, false, [] { return true; });
    release(ep);
    return ok ? 0 : 1;
}

int engEvalString(Engine* ep, const char* text) {
    if (!ep || !text || ep->dead) return 1;
    commands_of_puts(ep);
    // The text evaluated so that its errors are told and the session goes on; a text that came
    // before runs from its script.
    bool fresh = false;
    const std::string script = script_of(ep, text, &fresh);
    if (script.empty())
        ep->commands += "eval(" + quoted(text) + ", 'disp(lasterr())');\n";
    else
        ep->commands +=
            std::string(fresh ? "rehash; " : "") + "try, " + script + "; catch brv_err, disp(brv_err.message); end\n";
    ep->known.clear();  // the text may change any variable
    if (ep->buf && ep->bufn > 0) {
        ep->buf[0] = 0;
        return synchronise(ep) ? 0 : 1;
    }
    return 0;
}

int engPutArray(Engine* ep, const mxArray* a) {
    if (!ep || !a || a->cls != mxDOUBLE_CLASS || !identifier(a->name) || a->m < 0 || a->n < 0 || ep->dead) return 1;
    const size_t bytes = static_cast<size_t>(a->m) * a->n * sizeof(double);
    try {
        std::string form = known_form(a->m, a->n, a->pi != nullptr, a->pr, a->pi);
        auto it = ep->known.find(a->name);
        if (it != ep->known.end() && it->second == form) return 0;
        ep->values.append(reinterpret_cast<const char*>(a->pr), bytes);
        if (a->pi) ep->values.append(reinterpret_cast<const char*>(a->pi), bytes);
        ep->puts.push_back({a->name, a->m, a->n, a->pi != nullptr});
        ep->known[a->name] = std::move(form);
    } catch (const std::bad_alloc&) { return 1; }
    return 0;
}

int engGetArrays(Engine* ep, int count, const char* const* names, mxArray** out) {
    if (!ep || count <= 0 || !names || !out) return 1;
    for (int k = 0; k < count; ++k) out[k] = nullptr;
    std::string values, named;
    for (int k = 0; k < count; ++k) {
        if (!names[k] || !identifier(names[k])) return 1;
        const std::string n = names[k];
        values += (k ? ", " : "") + n;
        named += (k ? ", '" : "'") + n + "'";
    }
    // The variables as they are; where one does not exist, by their names. Each array's values
    // come whether or not there is room for them.
    ep->commands +=
        command_of(ep, "try, brv_engine_send(" + values + "); catch, brv_engine_send_named(" + named + "); end");
    ep->received.clear();
    if (!exchange(ep, false, [&] {
            const size_t size = answer_size(ep->received, count);
            return size > 0 && ep->received.size() >= size;
        }))
        return 1;
    const char* p = ep->received.data() + 24 * size_t(count);
    for (int k = 0; k < count; ++k) {
        double h[3];
        std::memcpy(h, ep->received.data() + 24 * size_t(k), sizeof h);
        if (h[0] < 0) {
            ep->known.erase(names[k]);
            continue;
        }
        const int m = int(h[0]), n = int(h[1]), flags = int(h[2]);
        const bool complex = flags & 1;
        const size_t bytes = size_t(m) * n * sizeof(double);
        if (flags & 2)
            ep->known.erase(names[k]);
        else
            ep->known[names[k]] = known_form(m, n, complex, reinterpret_cast<const double*>(p),
                                             reinterpret_cast<const double*>(p + bytes));
        mxArray* a = mxCreateDoubleMatrix(m, n, complex ? mxCOMPLEX : mxREAL);
        if (a) {
            if (bytes) std::memcpy(a->pr, p, bytes);
            if (complex && bytes) std::memcpy(a->pi, p + bytes, bytes);
            mxSetName(a, names[k]);
        }
        out[k] = a;
        p += bytes * (complex ? 2 : 1);
    }
    ep->received.clear();
    return 0;
}

mxArray* engGetArray(Engine* ep, const char* name) {
    mxArray* a = nullptr;
    return engGetArrays(ep, 1, &name, &a) == 0 ? a : nullptr;
}

int engOutputBuffer(Engine* ep, char* buf, int n) {
    if (!ep) return 1;
    ep->buf = n > 0 ? buf : nullptr;
    ep->bufn = n > 0 ? n : 0;
    if (ep->buf) ep->buf[0] = 0;
    return 0;
}
