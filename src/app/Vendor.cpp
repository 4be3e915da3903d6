#include "app/Vendor.h"

const wchar_t* const VENDOR_HOST_NAME = L"www.veromark.example";
const wchar_t* const VENDOR_HOME_PAGE = L"https://www.veromark.example/";
