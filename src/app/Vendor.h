// The maker of the program as the program shows it: the host name on the main window's link and
// the home page that the link opens. Fixed here, never taken from a setting or a file.
#pragma once

extern const wchar_t* const VENDOR_HOST_NAME;
extern const wchar_t* const VENDOR_HOME_PAGE;
