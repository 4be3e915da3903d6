// Resource ids of the link tests' host dialog (resources.rc), shared with the tests.
#pragma once

#define IDD_LINK_HOST 400

#define IDC_TAB_LINK 1001      // left-aligned, tab stop
#define IDC_PLAIN_LINK 1002    // left-aligned, no tab stop
#define IDC_RIGHT_LINK 1003    // right-aligned, tab stop
#define IDC_CENTRED_LINK 1004  // centred, no tab stop
#define IDC_OTHER_BUTTON 1005  // a button to move the focus to
