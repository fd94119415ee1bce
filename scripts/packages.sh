# Package lists shared by run.sh and test.sh.
BUILD_PACKAGES=(cmake g++ make qt6-base-dev libgl-dev fonts-noto-cjk)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev dovecot-pop3d sharutils dpkg-dev desktop-file-utils)
