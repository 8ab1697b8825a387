#!/usr/bin/env bash
# Installs every Debian package the SDK builds, links and tests against.
# Safe to run again: it only calls apt when something is missing, and stays quiet otherwise.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # the test build and the fuzz harnesses: clang and its runtime libraries, which hold libFuzzer;
  # lld, ninja and ccache make building and rebuilding faster (the build uses them when there)
  clang libclang-rt-14-dev lld ninja-build ccache
  # libraries the SDK links against
  libfreetype-dev libgd-dev libpoppler-private-dev libjpeg-dev libtiff-dev libpng-dev libgif-dev
  libxml2-dev libossp-uuid-dev zlib1g-dev libdeflate-dev libperl-dev libzint-dev libssl-dev
  # fontconfig finds the system's fonts for fonts a document names but does not carry
  libfontconfig-dev
  # web service
  libfcgi-dev libcgicc-dev libcurl4-openssl-dev liblog4cplus-dev
  # the web service's tests: Apache with mod_fcgid, ab (apache2-utils), cgi-fcgi (libfcgi-bin), jq and curl
  apache2 libapache2-mod-fcgid apache2-utils libfcgi-bin jq curl
  # HTML conversion programs (the web service calls them) and the checking tools of the tests
  wkhtmltopdf qpdf poppler-utils libtiff-tools fop
  # makers of the PDF input tests' files: groff's PostScript through Ghostscript, ReportLab, cairo
  groff-base ghostscript python3-reportlab python3-cairo
  # the optimisers that rewrite those files (mutool clean, beside qpdf, pdftocairo and Ghostscript)
  mupdf-tools
  # the AFP writer's tests walk their output with FOP's MO:DCA parser, run from source (java Walk.java)
  openjdk-17-jdk-headless libcommons-logging-java libcommons-io-java
  # PDFBox Preflight checks PDF/A output; on Java 17 it needs javax.activation and javax.xml.bind
  libpdfbox2-java libactivation-java libjaxb-api-java
  # xmllint checks the XML index files against their document type
  libxml2-utils
  # image checking tools of the tests: djpeg/cjpeg, netpbm converters, exiftool, file
  libjpeg-turbo-progs netpbm libimage-exiftool-perl file pngcheck
  # GNU time: the peak memory of a run, measured by the tests of bounded inputs and the benchmarks
  time
  # callgrind counts the instructions of a run for the benchmarks (bench/command_ratios.sh)
  valgrind
  # bar code readers of the bar code tests
  zbar-tools dmtx-utils
  # every locale, for the runs under a locale with a decimal comma (de_DE.UTF-8)
  locales-all
  # TrueType fonts read by the font parser tests, and the reader of their names
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation python3-fonttools
  # Type 1 programs laid into outline AFP character sets by the font tests, read and written back
  # by the PFB and PFM tests, and the reader of their clear text
  tex-gyre t1utils
  # Type 1 fonts with their metrics files, drawn by the raster output tests
  fonts-urw-base35
  # the signing tests make their certificates and check signatures with the openssl program
  openssl
)

# One query for all of them: a query per package takes seconds on a busy machine.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
