/*
 * Lays out the wireless block as an ordered list of items, each a field at a byte offset and, for
 * text, with a size; section headings are built from a name alone. The list order is the order
 * GetItem hands rows out in, and the base destructor deletes each item added here.
 */
#include "CNetworkParams2.h"

#include "CParamAscii.h"
#include "CParamByte.h"
#include "CParamChannel.h"
#include "CParamDword.h"
#include "CParamSection.h"

CNetworkParams2::~CNetworkParams2() = default;

// A station's byte items come before its heading; the fifth station has no heading.
void CNetworkParams2::Build()
{
    AddItem(new CParamSection("AP0"));
    AddItem(new CParamChannel("CHANNEL~AP0", "(1-13ch)", 1));
    AddItem(new CParamByte("NETWORK AUTH~AP0", "0:Open, 1:WPA2, 2:WPA MIX", 4));
    AddItem(new CParamByte("WPA ENCRIPT~AP0", "0:AES, 1:AUTO", 7));
    AddItem(new CParamByte("ENABLE WPS~AP0", "0:Enable, 1:Disable", 12));
    // 33 bytes leave room for a NUL after the 32 characters the note allows; CParamAscii stops at
    // the first NUL or at the size.
    AddItem(new CParamAscii("SSID~AP0", "1 - 32 characters", 16, 33));
    // The four WEP keys are 32 bytes apart and 28 long (64, 96, 128, 160), so four bytes after
    // each key are read by no item.
    AddItem(new CParamAscii("WL_WEP_KEY0_AP0", "aaa", 64, 28));
    AddItem(new CParamAscii("WL_WEP_KEY1_AP0", "aaa", 96, 28));
    AddItem(new CParamAscii("WL_WEP_KEY2_AP0", "aaa", 128, 28));
    AddItem(new CParamAscii("WL_WEP_KEY3_AP0", "aaa", 160, 28));
    AddItem(new CParamAscii("WL_WPA_PSK_AP0", "aaa", 192, 65));
    AddItem(new CParamByte("WL_TX_POWER_AP0", "aaa", 352));
    AddItem(new CParamAscii("WL_WPS_PINCODE_STA", "aaa", 368, 9));
    // These ST0 bytes from 450 are added before the ST0 heading, so GetItem hands them out among
    // the AP0 rows.
    AddItem(new CParamByte("WL_WEP_ENABLE_ST0", "aaa", 450));
    AddItem(new CParamByte("WL_WEP_KEY_ID_ST0", "aaa", 451));
    AddItem(new CParamByte("WL_NETWORK_AUTH_ST0", "aaa", 452));
    AddItem(new CParamByte("WL_WPA_ENCRIPT_ST0", "aaa", 454));
    AddItem(new CParamByte("WL_TX_POWER_ST0", "aaa", 457));
    AddItem(new CParamSection("ST0"));
    AddItem(new CParamAscii("SSID~ST0", "aaa", 464, 33));
    AddItem(new CParamAscii("WL_WEP_KEY0_ST0", "aaa", 512, 28));
    AddItem(new CParamAscii("WL_WEP_KEY1_ST0", "aaa", 544, 28));
    AddItem(new CParamAscii("WL_WEP_KEY2_ST0", "aaa", 576, 28));
    AddItem(new CParamAscii("WL_WEP_KEY3_ST0", "aaa", 608, 28));
    // This passphrase is named apart from the WL_WPA_PSK_ items; IsSecretName lists this exact
    // name, so renaming it drops it from that check.
    AddItem(new CParamAscii("SECURITY KEY~ST0", "aaa", 640, 65));
    // Each station keeps one layout from its WEP enable byte: key id +1, auth +2, encryption +4,
    // SSID +14, first WEP key +62, passphrase +190; here 738 gives 752, 800 and 928. Stations
    // start 288, 336, 288 and 320 bytes apart (450, 738, 1074, 1362, 1682).
    AddItem(new CParamByte("WL_WEP_ENABLE_ST1", "aaa", 738));
    AddItem(new CParamByte("WL_WEP_KEY_ID_ST1", "aaa", 739));
    AddItem(new CParamByte("WL_NETWORK_AUTH_ST1", "aaa", 740));
    AddItem(new CParamByte("WL_WPA_ENCRIPT_ST1", "aaa", 742));
    AddItem(new CParamSection("ST1"));
    AddItem(new CParamAscii("SSID~ST1", "aaa", 752, 33));
    AddItem(new CParamAscii("WL_WEP_KEY0_ST1", "aaa", 800, 28));
    AddItem(new CParamAscii("WL_WEP_KEY1_ST1", "aaa", 832, 28));
    AddItem(new CParamAscii("WL_WEP_KEY2_ST1", "aaa", 864, 28));
    AddItem(new CParamAscii("WL_WEP_KEY3_ST1", "aaa", 896, 28));
    AddItem(new CParamAscii("WL_WPA_PSK_ST1", "aaa", 928, 65));
    AddItem(new CParamSection("DHCPSRV"));
    AddItem(new CParamByte("DHCPSRV_ENABLE", "aaa", 1024));
    // The DHCP values start at 1025, 1029 and 1033, four bytes apart after the enable byte at
    // 1024, then jump to 1040 and 1044.
    AddItem(new CParamDword("DHCPSRV_IP_START", "aaa", 1025));
    AddItem(new CParamDword("DHCPSRV_IP_END", "aaa", 1029));
    AddItem(new CParamDword("DHCPSRV_NETMASK", "aaa", 1033));
    AddItem(new CParamDword("DHCPSRV_LEASE_TIME", "aaa", 1040));
    AddItem(new CParamDword("DHCPSRV_GATEWAY", "aaa", 1044));
    AddItem(new CParamByte("WL_WEP_ENABLE_ST2", "aaa", 1074));
    AddItem(new CParamByte("WL_WEP_KEY_ID_ST2", "aaa", 1075));
    AddItem(new CParamByte("WL_NETWORK_AUTH_ST2", "aaa", 1076));
    AddItem(new CParamByte("WL_WPA_ENCRIPT_ST2", "aaa", 1078));
    AddItem(new CParamSection("ST2"));
    // From ST2 on, the SSID names take the WL_ prefix; GetValueByName matches names exactly, so
    // lookups must use them as written.
    AddItem(new CParamAscii("WL_SSID_ST2", "aaa", 1088, 33));
    AddItem(new CParamAscii("WL_WEP_KEY0_ST2", "aaa", 1136, 28));
    AddItem(new CParamAscii("WL_WEP_KEY1_ST2", "aaa", 1168, 28));
    AddItem(new CParamAscii("WL_WEP_KEY2_ST2", "aaa", 1200, 28));
    AddItem(new CParamAscii("WL_WEP_KEY3_ST2", "aaa", 1232, 28));
    AddItem(new CParamAscii("WL_WPA_PSK_ST2", "aaa", 1264, 65));
    AddItem(new CParamByte("WL_WEP_ENABLE_ST3", "aaa", 1362));
    AddItem(new CParamByte("WL_WEP_KEY_ID_ST3", "aaa", 1363));
    AddItem(new CParamByte("WL_NETWORK_AUTH_ST3", "aaa", 1364));
    AddItem(new CParamByte("WL_WPA_ENCRIPT_ST3", "aaa", 1366));
    AddItem(new CParamSection("ST3"));
    AddItem(new CParamAscii("WL_SSID_ST3", "aaa", 1376, 33));
    AddItem(new CParamAscii("WL_WEP_KEY0_ST3", "aaa", 1424, 28));
    AddItem(new CParamAscii("WL_WEP_KEY1_ST3", "aaa", 1456, 28));
    AddItem(new CParamAscii("WL_WEP_KEY2_ST3", "aaa", 1488, 28));
    AddItem(new CParamAscii("WL_WEP_KEY3_ST3", "aaa", 1520, 28));
    AddItem(new CParamAscii("WL_WPA_PSK_ST3", "aaa", 1552, 65));
    AddItem(new CParamByte("WL_WEP_ENABLE_ST4", "aaa", 1682));
    AddItem(new CParamByte("WL_WEP_KEY_ID_ST4", "aaa", 1683));
    AddItem(new CParamByte("WL_NETWORK_AUTH_ST4", "aaa", 1684));
    AddItem(new CParamByte("WL_WPA_ENCRIPT_ST4", "aaa", 1686));
    AddItem(new CParamAscii("WL_SSID_ST4", "aaa", 1696, 33));
    AddItem(new CParamAscii("WL_WEP_KEY0_ST4", "aaa", 1744, 28));
    AddItem(new CParamAscii("WL_WEP_KEY1_ST4", "aaa", 1776, 28));
    AddItem(new CParamAscii("WL_WEP_KEY2_ST4", "aaa", 1808, 28));
    AddItem(new CParamAscii("WL_WEP_KEY3_ST4", "aaa", 1840, 28));
    AddItem(new CParamAscii("WL_WPA_PSK_ST4", "aaa", 1872, 65));
    // The WPS SSID at 2256 is the last field; the rest of the 8192-byte block belongs to no item,
    // so no row shows it.
    AddItem(new CParamAscii("WL_SSID_WPS_AP", "aaa", 2256, 33));
}
