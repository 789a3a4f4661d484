#pragma once
// A CUPS server of the test's own, on a socket in a folder of its own, with one printer: the
// PDF printer of Debian's printer-driver-cups-pdf, the server's default. The program under test
// finds it through CUPS_SERVER; what it prints becomes a PDF file that cups-pdf writes into the
// PDF folder of the user's home (as the password file gives it), named after the job's title.
// The server runs as root, as cups-pdf needs; elsewhere the test is skipped.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace brvtest {

class CupsServer {
public:
    static constexpr const char* kPrinter = "BrvPDF";

    CupsServer() {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            why_ = "cups-pdf prints only for a server run as root";
            return;
        }
        // cups-pdf writes what every server prints into the one folder: one server at a time on
        // the machine, so that a test finds its own print there and no other.
        lock_ = ::open("/tmp/brv-cups-pdf.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
        for (const char* f :
             {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"})
            if (!fs::exists(f)) {
                why_ = std::string(f) + " is not installed";
                return;
            }
        char tmpl[] = "/tmp/brvcupsXXXXXX";
        if (!::mkdtemp(tmpl)) {
            why_ = "no folder for the server";
            return;
        }
        dir_ = tmpl;
        ::chmod(dir_.c_str(), 0755);  // the server's user reads its configuration
        for (const char* d : {"spool", "cache", "state", "log", "run", "ppd"}) fs::create_directories(dir_ + "/" + d);
        socket_ = dir_ + "/run/cups.sock";
        std::ofstream(dir_ + "/cupsd.conf") << "Listen " << socket_
                                            << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                               "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                               "</Location>\n<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                               "    Allow all\n  </Limit>\n</Policy>\n";
        std::ofstream(dir_ + "/cups-files.conf")
            << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nCacheDir " << dir_ << "/cache\nStateDir "
            << dir_ << "/state\nTempDir " << dir_ << "/spool\nErrorLog " << dir_ << "/log/error_log\nAccessLog " << dir_
            << "/log/access_log\nPageLog " << dir_
            << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\n"
               "SystemGroup root\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s",
                    (dir_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The server takes requests once its socket is there.
        for (int i = 0; i < 400 && !fs::exists(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!fs::exists(socket_)) {
            why_ = "cupsd did not start";
            return;
        }
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        ForgetServer();
        // The document reaches cups-pdf as PostScript made by cairo, which keeps its fonts' text
        // for a reader (the default renderer turns them into pictures of the glyphs).
        const std::string add = std::string("lpadmin -p ") + kPrinter +
                                " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
                                " -o pdftops-renderer-default=pdftocairo >/dev/null 2>&1 && lpadmin -d " +
                                kPrinter + " >/dev/null 2>&1";
        if (std::system(add.c_str()) != 0) why_ = "the PDF printer could not be added";
        started_ = std::filesystem::file_time_type::clock::now();
    }
    ~CupsServer() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        ::unsetenv("CUPS_SERVER");
        ForgetServer();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        if (lock_ >= 0) ::close(lock_);
    }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Empty when the server runs; else why it does not.
    const std::string& why() const { return why_; }

    // The folder where cups-pdf puts what this user prints.
    static std::string OutputFolder() {
        const passwd* pw = ::getpwuid(::getuid());
        return std::string(pw && pw->pw_dir ? pw->pw_dir : "/root") + "/PDF";
    }

    // A file printed since the server started whose name holds `titlePart` (cups-pdf writes a
    // title's blanks as "_"), once it is complete; empty when none comes within the time.
    std::string WaitForPrinted(std::string titlePart, int timeoutMs) const {
        namespace fs = std::filesystem;
        for (char& c : titlePart)
            if (c == ' ') c = '_';
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            std::error_code ec;
            for (const fs::directory_entry& e : fs::directory_iterator(OutputFolder(), ec)) {
                const std::string name = e.path().filename().string();
                if (name.find(titlePart) == std::string::npos || e.path().extension() != ".pdf") continue;
                if (fs::last_write_time(e.path(), ec) < started_) continue;
                // cups-pdf is done with the file when the queue is empty again.
                if (std::system(("lpstat -o " + std::string(kPrinter) + " 2>/dev/null | grep -q .").c_str()) != 0)
                    return e.path().string();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

private:
    // The CUPS library of the process keeps the server it first found: a case after another
    // makes it look at CUPS_SERVER again.
    static void ForgetServer() {
        if (void* cups = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD)) {
            if (auto set = reinterpret_cast<void (*)(const char*)>(::dlsym(cups, "cupsSetServer"))) set(nullptr);
            ::dlclose(cups);
        }
    }

    std::string dir_, socket_, why_;
    pid_t pid_ = -1;
    int lock_ = -1;
    std::filesystem::file_time_type started_{};
};

}  // namespace brvtest
