# Settings of the build. A development build points at the stand-ins on loopback; a release build
# must be given the operator's values and refuses to configure without them.
option(VESK_RELEASE "Build for release against the operator's services" OFF)

set(VESK_APP_NAME "VeskVPN" CACHE STRING "Application name of the version block")
set(VESK_COMPANY "Vesk VPN" CACHE STRING "Company name of the version block")
set(VESK_BUILD_NUMBER "10603" CACHE STRING "Build number")
set(VESK_VERSION "${PROJECT_VERSION}")
set(VESK_RELEASE_KEY "" CACHE STRING "Release market key (empty: general)")
