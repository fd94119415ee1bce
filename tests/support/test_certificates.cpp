/*
 * Makes the test certificates once by running openssl through the shell: the CA first, then two
 * server certificates it signs, then a self-signed one. Certificates keeps the folder and the
 * result in function-local statics, so the first call does the work and later calls share it; the
 * result is destroyed before the folder. A failing command throws std::runtime_error out of the
 * first call, and a later call tries the initialization again.
 */
#include "tests/support/test_certificates.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder and everything in it go when the program ends.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "pelmora-certs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for the test certificates");
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Appended: GCC 12 warns falsely on "'" + std::string&&.
std::string Quoted(const fs::path& path) {
    // Single quotes keep the shell from splitting or expanding the path.
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

void Run(const std::string& command) {
    // Output is discarded; a non-zero status from system throws with the command in the message.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("test certificate command failed: " + command);
}

std::string Capture(const std::string& command) {
    // pclose runs when the pointer goes out of scope, on return or throw; fgets reads at most 255
    // characters per pass, all appended.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

// An EC key on the P-256 curve; -nodes leaves the key unencrypted.
const char kNewKey[] = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

std::string FingerprintOf(const fs::path& certificate) {
    // "sha256 Fingerprint=AB:CD:...\n"
    const std::string line =
        Capture("openssl x509 -noout -fingerprint -sha256 -in " + Quoted(certificate));
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        throw std::runtime_error("no fingerprint for " + certificate.string());
    // Takes the text after '=' up to the first CR or LF: in "sha256 Fingerprint=AB:CD\n" '=' is at
    // 18 and '\n' at 24, so the length is 24 - 18 - 1 = 5, giving "AB:CD".
    return line.substr(equals + 1, line.find_first_of("\r\n", equals) - equals - 1);
}

TestIdentity Identity(const fs::path& folder, const std::string& name) {
    // Only the paths; the commands write the files later, and the fingerprint is filled in once
    // the certificate exists.
    TestIdentity identity{folder / (name + ".pem"), folder / (name + ".key"), {}};
    return identity;
}

TestIdentity SignedByCA(const fs::path& folder, const std::string& name) {
    TestIdentity identity = Identity(folder, name);
    const fs::path request = folder / (name + ".csr");
    // The same file is rewritten by each call with the same content: the name localhost, not a CA,
    // for server use.
    const fs::path extensions = folder / "server.ext";
    std::ofstream(extensions) << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                                 "extendedKeyUsage=serverAuth\n";
    Run(std::string("openssl req ") + kNewKey + " -subj /CN=localhost -keyout " +
        Quoted(identity.Key) + " -out " + Quoted(request));
    // The serial comes from the name's hash cut to 24 bits, so each name keeps a small positive
    // serial.
    Run("openssl x509 -req -days 2 -in " + Quoted(request) + " -CA " + Quoted(folder / "ca.pem") +
        " -CAkey " + Quoted(folder / "ca.key") + " -set_serial " +
        std::to_string(std::hash<std::string>{}(name)&0xFFFFFF) + " -extfile " +
        Quoted(extensions) + " -out " + Quoted(identity.Certificate));
    identity.Fingerprint = FingerprintOf(identity.Certificate);
    return identity;
}

TestCertificates Make(const fs::path& folder) {
    TestCertificates made;
    made.CAFile = folder / "ca.pem";
    // Must run before SignedByCA, which reads ca.pem and ca.key; valid for 2 days.
    Run(std::string("openssl req -x509 ") + kNewKey +
        " -days 2 -subj '/CN=Pelmora Test CA' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
        Quoted(folder / "ca.key") + " -out " + Quoted(made.CAFile));
    made.Localhost = SignedByCA(folder, "localhost");
    made.OtherLocalhost = SignedByCA(folder, "other-localhost");
    made.SelfSigned = Identity(folder, "self-signed");
    // Made with its own new key and signed by itself, not by the CA.
    Run(std::string("openssl req -x509 ") + kNewKey +
        " -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
        Quoted(made.SelfSigned.Key) + " -out " + Quoted(made.SelfSigned.Certificate));
    made.SelfSigned.Fingerprint = FingerprintOf(made.SelfSigned.Certificate);
    return made;
}

} // namespace

const TestCertificates& Certificates() {
    static Folder folder;
    static const TestCertificates made = Make(folder.path);
    return made;
}
