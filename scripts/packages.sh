# Package lists shared by run.sh and test.sh.
BUILD_PACKAGES=(cmake g++ make qt6-base-dev libgl-dev fonts-noto-cjk libssl-dev ca-certificates)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev dovecot-pop3d sharutils openssl dpkg-dev
               desktop-file-utils)
# The fuzz targets of scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
TEST_PACKAGES+=(xvfb dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0)
