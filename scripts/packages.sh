# Package lists shared by run.sh and test.sh.
# dpkg-dev makes the Debian package's dependencies; Qt's translations put its own buttons and
# menus in Japanese; the colour emoji font draws the emoji of mail; QtKeychain keeps a saved
# password in the desktop's Secret Service.
BUILD_PACKAGES=(cmake g++ make qt6-base-dev libgl-dev fonts-noto-cjk fonts-noto-color-emoji
                libssl-dev ca-certificates dpkg-dev qt6-translations-l10n qtkeychain-qt6-dev)
# The tests' servers and checkers; python3's email package decodes the mail corpus the window
# is compared with; xvfb to gir1.2-atspi-2.0 give the private AT-SPI session in which a test
# reads the window as a screen reader does; gnome-keyring is the Secret Service of the
# saved-password test's private session; curl is the list benchmark's peer.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev dovecot-pop3d sharutils openssl desktop-file-utils
               appstream python3 xvfb dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0
               gnome-keyring curl)
# The fuzz targets of scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
