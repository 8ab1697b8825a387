// The byte templates of the MO:DCA structured fields the writer knows, in
// the library's order. A template with an identifier holds the length
// bytes, X'D3' with the type and category, the flag and reserved bytes and
// the field's default data; a repeating-group template (_RG) holds the
// group's default bytes. Writers copy a template and patch the copy, so the
// templates stay as they are here.
#ifndef ZOR_AFP_SFITEMPLATES_H
#define ZOR_AFP_SFITEMPLATES_H

namespace zor {
namespace afp {

extern const unsigned char SFI_BDT[18]; // Begin Document
extern const unsigned char SFI_EDT[16]; // End Document
extern const unsigned char SFI_BAG[8]; // Begin Active Environment Group
extern const unsigned char SFI_EAG[8]; // End Active Environment Group
extern const unsigned char SFI_MCF1[12]; // Map Coded Font (format 1)
extern const unsigned char SFI_MCF1_RG[30]; // repeating group of MCF1
extern const unsigned char SFI_MCF[8]; // Map Coded Font (format 2)
extern const unsigned char SFI_MPO[8]; // Map Page Overlay
extern const unsigned char SFI_PTD[22]; // Presentation Text Descriptor (format 2)
extern const unsigned char SFI_PGD[23]; // Page Descriptor
extern const unsigned char SFI_BPG[16]; // Begin Page
extern const unsigned char SFI_EPG[16]; // End Page
extern const unsigned char SFI_BCF[16]; // Begin Coded Font
extern const unsigned char SFI_CFC[10]; // Coded Font Control
extern const unsigned char SFI_CFI[8]; // Coded Font Index
extern const unsigned char SFI_CFI_RG[25]; // repeating group of CFI
extern const unsigned char SFI_ECF[16]; // End Coded Font
extern const unsigned char SFI_BCP[16]; // Begin Code Page
extern const unsigned char SFI_CPC[21]; // Code Page Control
extern const unsigned char SFI_CPD[52]; // Code Page Descriptor
extern const unsigned char SFI_CPI[8]; // Code Page Index
extern const unsigned char SFI_CPI_RG[10]; // repeating group of CPI
extern const unsigned char SFI_ECP[16]; // End Code Page
extern const unsigned char SFI_BFN[16]; // Begin Font
extern const unsigned char SFI_FNC[36]; // Font Control
extern const unsigned char SFI_FND[88]; // Font Descriptor
extern const unsigned char SFI_FNG[8]; // Font Patterns
extern const unsigned char SFI_FNI[8]; // Font Index
extern const unsigned char SFI_FNI_RG[28]; // repeating group of FNI
extern const unsigned char SFI_FNM[8]; // Font Patterns Map
extern const unsigned char SFI_FNN[10]; // Font Names
extern const unsigned char SFI_FNO[8]; // Font Orientation
extern const unsigned char SFI_FNP[8]; // Font Position
extern const unsigned char SFI_EFN[16]; // End Font
extern const unsigned char SFI_BPT[8]; // Begin Presentation Text Object
extern const unsigned char SFI_EPT[8]; // End Presentation Text Object
extern const unsigned char SFI_PTX[10]; // Presentation Text Data
extern const unsigned char SFI_BNG[16]; // Begin Named Page Group
extern const unsigned char SFI_ENG[16]; // End Named Page Group
extern const unsigned char SFI_NOP[8]; // No Operation
extern const unsigned char SFI_IPO[24]; // Include Page Overlay
extern const unsigned char SFI_IPS[22]; // Include Page Segment
extern const unsigned char SFI_TLE[8]; // Tag Logical Element
extern const unsigned char SFI_IMM[16]; // Invoke Medium Map
extern const unsigned char SFI_BDI[16]; // Begin Document Index
extern const unsigned char SFI_EDI[16]; // End Document Index
extern const unsigned char SFI_IOB[35]; // Include Object
extern const unsigned char SFI_BIM[16]; // Begin Image Object
extern const unsigned char SFI_EIM[16]; // End Image Object
extern const unsigned char SFI_BII[16]; // Begin IM Image
extern const unsigned char SFI_EII[16]; // End IM Image
extern const unsigned char SFI_BOG[8]; // Begin Object Environment Group
extern const unsigned char SFI_EOG[8]; // End Object Environment Group
extern const unsigned char SFI_OBD[8]; // Object Area Descriptor
extern const unsigned char SFI_OBP[9]; // Object Area Position
extern const unsigned char SFI_OBP_RG[23]; // repeating group of OBP
extern const unsigned char SFI_MIO[8]; // Map Image Object
extern const unsigned char SFI_MGO[8]; // Map Graphics Object
extern const unsigned char SFI_IDD[17]; // Image Data Descriptor
extern const unsigned char SFI_IPD[8]; // Image Picture Data
extern const unsigned char SFI_IOC[32]; // IM Image Output Control
extern const unsigned char SFI_IID[44]; // IM Image Input Descriptor
extern const unsigned char SFI_IRD[8]; // IM Image Raster Data
extern const unsigned char SFI_ICP[20]; // IM Image Cell Position
extern const unsigned char SFI_BBC[16]; // Begin Bar Code Object
extern const unsigned char SFI_EBC[16]; // End Bar Code Object
extern const unsigned char SFI_BDA[8]; // Bar Code Data
extern const unsigned char SFI_BDD[8]; // Bar Code Data Descriptor
extern const unsigned char SFI_BGR[16]; // Begin Graphics Object
extern const unsigned char SFI_EGR[16]; // End Graphics Object
extern const unsigned char SFI_GAD[8]; // Graphics Data
extern const unsigned char SFI_GDD[8]; // Graphics Data Descriptor
extern const unsigned char SFI_BRG[16]; // Begin Resource Group
extern const unsigned char SFI_ERG[16]; // End Resource Group
extern const unsigned char SFI_BRS[18]; // Begin Resource
extern const unsigned char SFI_ERS[16]; // End Resource
extern const unsigned char SFI_BOC[16]; // Begin Object Container
extern const unsigned char SFI_EOC[16]; // End Object Container
extern const unsigned char SFI_OCD[8];  // Object Container Data
extern const unsigned char SFI_MDR[8];  // Map Data Resource
extern const unsigned char SFI_BPS[16]; // Begin Page Segment
extern const unsigned char SFI_EPS[16]; // End Page Segment
extern const unsigned char SFI_BPM[16]; // Begin Page Map
extern const unsigned char SFI_CCP[20]; // Conditional Processing Control
extern const unsigned char SFI_CCP_RG[21]; // repeating group of CCP
extern const unsigned char SFI_BDM[17]; // Begin Data Map
extern const unsigned char SFI_BDX[16]; // Begin Data Map Transmission Subcase
extern const unsigned char SFI_DXD[12]; // Data Map Transmission Subcase Descriptor
extern const unsigned char SFI_LNC[10]; // Line Descriptor Count
extern const unsigned char SFI_LND[48]; // Line Descriptor
extern const unsigned char SFI_FDS[10]; // Fixed Data Size
extern const unsigned char SFI_FDX[8]; // Fixed Data Text
extern const unsigned char SFI_EDX[16]; // End Data Map Transmission Subcase
extern const unsigned char SFI_EDM[16]; // End Data Map
extern const unsigned char SFI_EPM[16]; // End Page Map
extern const unsigned char SFI_BFM[16]; // Begin Form Map
extern const unsigned char SFI_BDG[16]; // Begin Document Environment Group
extern const unsigned char SFI_PGP1[14]; // Page Position (format 1)
extern const unsigned char SFI_PGP2[9]; // Page Position (format 2)
extern const unsigned char SFI_PGP2_RG[12]; // repeating group of PGP2
extern const unsigned char SFI_MDD[21]; // Medium Descriptor
extern const unsigned char SFI_EDG[16]; // End Document Environment Group
extern const unsigned char SFI_BMM[16]; // Begin Medium Map
extern const unsigned char SFI_MCC[8]; // Medium Copy Count
extern const unsigned char SFI_MCC_RG[7]; // repeating group of MCC
extern const unsigned char SFI_MMC[10]; // Medium Modification Control
extern const unsigned char SFI_EMM[16]; // End Medium Map
extern const unsigned char SFI_EFM[16]; // End Form Map
extern const unsigned char SFI_FNM_RG[8]; // repeating group of FNM
extern const unsigned char SFI_FNO_RG[28]; // repeating group of FNO
extern const unsigned char SFI_FNP_RG[22]; // repeating group of FNP

} // namespace afp
} // namespace zor

#endif
