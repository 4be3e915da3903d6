#include "app/Vendor.h"

const wchar_t* const VENDOR_HOST_NAME = L"www.veromarknetwork.com";
const wchar_t* const VENDOR_HOME_PAGE = L"https://www.veromarknetwork.com/";
