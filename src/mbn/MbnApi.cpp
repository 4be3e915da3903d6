// Identifier values of the Mobile Broadband API, as Microsoft documents them.
#include "mbn/MbnApi.h"

// The service's class ids share their tail; the interface ids share theirs.
#define MBN_CLASS_ID(first)                                                                                            \
    {                                                                                                                  \
        first, 0x4418, 0x11DD, { 0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1 }                                      \
    }
#define MBN_INTERFACE_ID(second)                                                                                       \
    {                                                                                                                  \
        0xDCBBBAB6, second, 0x4BBB, { 0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA }                                 \
    }

const CLSID CLSID_MbnConnectionProfileManager = MBN_CLASS_ID(0xBDFEE05A);
const CLSID CLSID_MbnInterfaceManager = MBN_CLASS_ID(0xBDFEE05B);
const CLSID CLSID_MbnConnectionManager = MBN_CLASS_ID(0xBDFEE05C);

const IID IID_IMbnInterface = MBN_INTERFACE_ID(0x2001);
const IID IID_IMbnInterfaceEvents = MBN_INTERFACE_ID(0x2002);
const IID IID_IMbnSignal = MBN_INTERFACE_ID(0x2003);
const IID IID_IMbnPinManager = MBN_INTERFACE_ID(0x2005);
const IID IID_IMbnPinManagerEvents = MBN_INTERFACE_ID(0x2006);
const IID IID_IMbnPin = MBN_INTERFACE_ID(0x2007);
const IID IID_IMbnPinEvents = MBN_INTERFACE_ID(0x2008);
const IID IID_IMbnRegistration = MBN_INTERFACE_ID(0x2009);
const IID IID_IMbnConnection = MBN_INTERFACE_ID(0x200D);
const IID IID_IMbnConnectionEvents = MBN_INTERFACE_ID(0x200E);
const IID IID_IMbnConnectionProfileManager = MBN_INTERFACE_ID(0x200F);
const IID IID_IMbnConnectionProfile = MBN_INTERFACE_ID(0x2010);
const IID IID_IMbnInterfaceManager = MBN_INTERFACE_ID(0x201B);
const IID IID_IMbnConnectionManager = MBN_INTERFACE_ID(0x201D);
const IID IID_IMbnSubscriberInformation = {0x459ECC43,
                                           0xBCF5,
                                           0x11DC,
                                           {0xA8, 0xA8, 0x00, 0x13, 0x21, 0xF1, 0x40, 0x5F}};
