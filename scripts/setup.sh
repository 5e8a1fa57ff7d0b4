# Shared set-up of run.sh and test.sh: packages and CMake configuration.

QE_PACKAGES=(cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev
             zlib1g-dev libpng-dev libjpeg-dev libx11-dev libxext-dev libxrandr-dev libpixman-1-dev
             libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei xfonts-base xvfb x11-utils gzip
             qtbase5-dev openssl xdotool libxi-dev libxtst-dev uim-xim locales
             libxcursor-dev libxfixes-dev adwaita-icon-theme systemd libcrypt-dev chromium
             fonts-lohit-beng-bengali fonts-lohit-deva)

qe_install_packages() {
  local missing=()
  for p in "${QE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

qe_configure() {
  local dir=$1 type=$2 launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" ${QE_CMAKE_ARGS:-} >/dev/null
}
