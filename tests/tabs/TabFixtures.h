// Resource ids of the tab strip tests' templates (fixtures.rc), shared with the tests.
#pragma once

#define IDD_TAB_HOST 400     // host: the strip's tab control and a second one
#define IDD_TAB_PAGE 401     // page: a borderless child with one edit field
#define IDI_TAB_PICTURE 402  // a tab picture

#define IDC_HOST_TABS 1004   // the strip's tab control (with tooltips)
#define IDC_OTHER_TABS 1005  // another tab control of the host
#define IDC_PAGE_EDIT 1006   // the page's edit field
