#pragma once
// CChip: the one object through which a host drives the capture/encoder
// modules, and its global instance GfxChip.
//
// Every operation works on the state of GfxChip, whatever object it is
// called on; only the register shadow map, the I2C control shadow and the
// status word live in the object that was called.
//
// Where the board's interface speaks of "long" (32 bits where this library
// began) the types here are std::int32_t / std::uint32_t, so that values,
// sums and wrap-around stay 32-bit on a 64-bit host.
//
// Who defines what: the operations marked [bringup] are defined in
// boardlib/bringup (module discovery, bring-up steps, one file per decoder
// and encoder, loaders, capture), and so is GetBtDecoderType, the Bt819's
// probe; all others in boardlib/core, which reaches the decoders only
// through the bring-up's decoder table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "halvard/HalvardApi.h"
#include "halvard/RegisterShadowMap.h"

// A driver handle as the driver data block keeps it (32 bits); -1 is the
// invalid handle value.
using CDriverHandle = std::int32_t;
inline constexpr CDriverHandle kInvalidDriverHandle = -1;

inline constexpr int kMaxModules = 6;
inline constexpr std::uint32_t kModulePciId = 0x000A1011;

// One adapter entry of the VxD's adapter block, as the driver fills it.
struct HALVARD_API CVxDAdapterType {
    std::uint32_t slot;  // bits 3-7: the module's PCI device number
    std::uint32_t pciId; // the module's PCI identifier
    std::uint8_t unused[52];
};
static_assert(sizeof(CVxDAdapterType) == 60);
static_assert(offsetof(CVxDAdapterType, pciId) == 4);

// The driver data block; GetDriverData copies it out whole, so its layout
// is fixed.
struct HALVARD_API CDriver_data {
    std::int32_t modulesFound;
    std::int32_t moduleIndex; // current module, -1 none
    std::int32_t reserved008;
    std::int32_t reserved00C;
    std::uint32_t pciId;       // configuration dword 0
    std::uint32_t subsystemId; // configuration dword 0x2C
    std::int32_t dramSize;     // bytes
    std::int32_t chipPass;     // low 4 bits of configuration dword 8
    std::int32_t dspType;
    std::int32_t decoderType;
    std::int32_t encoderType;
    std::uint32_t contigMemory; // "Get_Contig_Memory"
    std::int32_t slaveAddress;  // current I2C slave
    std::int32_t slaveOffset;
    std::int32_t loadMicrocode;
    std::int32_t videoStandard;
    std::int32_t videoOption;
    std::int32_t captureBoth;
    std::int32_t decoderInput;
    std::int32_t microcodeFileType;
    std::int32_t diagnosticMessages;
    std::int32_t burstMode;
    std::int32_t gemFlag;
    std::int32_t iicClock;
    std::uint32_t linearMemory;                // "Get_Linear_Memory"
    std::uint32_t currentSelector;             // used by write_mem/read_mem
    std::uint32_t contigSelector;              // low 16 bits of "Get_PCI_SelContig"
    std::uint32_t moduleSelector[kMaxModules]; // low 16 bits of "Get_PCI_SelBR0"
    std::int32_t reserved084[12];
    std::int32_t windowsType; // 0 Windows 95, 1 Windows NT
    CDriverHandle driverHandle;
    std::uint32_t pciServices;  // "Get_PCI_Services"
    std::uint32_t adapterBlock; // answer to "Get_VxD_Structure"
    CVxDAdapterType adapters[kMaxModules];
};
static_assert(sizeof(CDriver_data) == 556);
static_assert(offsetof(CDriver_data, moduleIndex) == 0x004);
static_assert(offsetof(CDriver_data, pciId) == 0x010);
static_assert(offsetof(CDriver_data, subsystemId) == 0x014);
static_assert(offsetof(CDriver_data, dramSize) == 0x018);
static_assert(offsetof(CDriver_data, chipPass) == 0x01C);
static_assert(offsetof(CDriver_data, dspType) == 0x020);
static_assert(offsetof(CDriver_data, decoderType) == 0x024);
static_assert(offsetof(CDriver_data, encoderType) == 0x028);
static_assert(offsetof(CDriver_data, contigMemory) == 0x02C);
static_assert(offsetof(CDriver_data, slaveAddress) == 0x030);
static_assert(offsetof(CDriver_data, slaveOffset) == 0x034);
static_assert(offsetof(CDriver_data, loadMicrocode) == 0x038);
static_assert(offsetof(CDriver_data, videoStandard) == 0x03C);
static_assert(offsetof(CDriver_data, videoOption) == 0x040);
static_assert(offsetof(CDriver_data, captureBoth) == 0x044);
static_assert(offsetof(CDriver_data, decoderInput) == 0x048);
static_assert(offsetof(CDriver_data, microcodeFileType) == 0x04C);
static_assert(offsetof(CDriver_data, diagnosticMessages) == 0x050);
static_assert(offsetof(CDriver_data, burstMode) == 0x054);
static_assert(offsetof(CDriver_data, gemFlag) == 0x058);
static_assert(offsetof(CDriver_data, iicClock) == 0x05C);
static_assert(offsetof(CDriver_data, linearMemory) == 0x060);
static_assert(offsetof(CDriver_data, currentSelector) == 0x064);
static_assert(offsetof(CDriver_data, contigSelector) == 0x068);
static_assert(offsetof(CDriver_data, moduleSelector) == 0x06C);
static_assert(offsetof(CDriver_data, reserved084) == 0x084);
static_assert(offsetof(CDriver_data, windowsType) == 0x0B4);
static_assert(offsetof(CDriver_data, driverHandle) == 0x0B8);
static_assert(offsetof(CDriver_data, pciServices) == 0x0BC);
static_assert(offsetof(CDriver_data, adapterBlock) == 0x0C0);
static_assert(offsetof(CDriver_data, adapters) == 0x0C4);

// One address segment entry per module index.
struct CAddressSegment {
    std::int32_t registerBase; // added by read_reg, write_reg, register blocks
    std::int32_t secondBase;   // 0x800000, never read
    std::int32_t dramBase;     // added by the DRAM operations and Checksum
};
static_assert(sizeof(CAddressSegment) == 12);

struct CChipTestAccess; // tests reach the members through it
struct CBringupRecord;  // halvard/BringupRecord.h

class HALVARD_API CChip {
public:
    CChip();
    ~CChip();
    CChip(const CChip&) = delete;
    CChip& operator=(const CChip&) = delete;

    // --- operating system and driver channel
    int GetOs();
    CDriverHandle GetNThandle();
    std::uint32_t get_vxd_info(int code);

    // --- module address space, configuration space
    void write_reg(std::int32_t offset, std::int32_t value);
    std::int32_t read_reg(std::int32_t offset);
    void write_dram(std::int32_t offset, std::int32_t value);
    std::int32_t read_dram(std::int32_t offset);
    void bus_write(std::int32_t address, std::int32_t value);
    std::int32_t bus_read(std::int32_t address);
    void write_mem(std::uint32_t address, std::uint32_t value);
    std::int32_t read_mem(std::uint32_t address);
    void read_reg_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer);
    void write_reg_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer);
    void read_ram_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer);
    void write_ram_block(std::int32_t offset, std::int32_t count, std::int32_t* buffer);
    void write_reg_pairs(int* pairs, std::int32_t count, int delay);
    int Checksum(std::int32_t offset, std::int32_t count);
    std::int32_t cfg_read(int module, int offset);
    std::int32_t cfg_read(int offset);
    void cfg_write(int offset, std::uint32_t value);
    int pci_find(int a, int b);

    // --- I2C master controller
    void init_iic_controller();
    void iic_reset();
    void iic_enable();
    void iic_set_slave(const char* name);
    void iic_set_slave(int address, int offset);
    void iic_get_slave(int* address, int* offset);
    int iic_write(int address, int subaddress, int data);
    int iic_write(int subaddress, int data);
    int iic_write_byte(int address, int byte, int stop);
    int iic_write_byte(int byte);
    int iic_read(int address, int count, char* buffer);
    int iic_read(int count, char* buffer);
    int iic_read(int address, int subaddress, int count, char* buffer);
    int iic_poll();
    int iic_busy();
    int iic_write_csr(int reg, int value);
    int iic_read_csr(int reg);

    // --- timing, resets, ports, DSP host interface
    void msdelay(int milliseconds);
    void usdelay(int microseconds);
    void ExitHandler();
    void SetReset();
    void ClearReset();
    void SelectVideoPort();
    void SelectDspPort();
    int hip_write(int offset, int value);
    int hip_read(int offset);
    void enable_interrupt(int);
    void disable_interrupt(int);

    // --- module selection and state accessors
    void SetModuleToTest(int module);
    void GetDriverData(CDriver_data* data);
    int GetSlotsFound();
    int GetModuleToTest();
    int GetModuleDeviceType();
    int GetModuleSubsystemType();
    int GetChipPass();
    int GetChipVendor();
    int GetPciBusSlot();
    int GetDspType();
    int GetDecoderType();
    int GetBtDecoderType();
    int GetEncoderType();
    int GetDramSize();
    void SetDramSize(int size);
    void SetMicrocodeFileType(int type);
    const char* GetMicrocodeFilename();
    void SetBurstMode(int mode);
    void SetCaptureBoth(int flag);
    int GetWindowsType();
    CVxDAdapterType* GetVxDPtr();

    // --- [bringup] module discovery and the bring-up sequence
    int ModuleSize();
    void init_data_table();
    void init_ioseg_table(int module);
    void init_output(int loadMicrocode, int standard, int videoOption, int decoderInput,
                     int gemFlag, int diagnosticMessages, int burstMode);
    void init_output(int loadMicrocode, int standard, int videoOption, int decoderInput,
                     int gemFlag, int diagnosticMessages, int burstMode, int iicClock);
    void init_soft_reset();
    void init_csr_regs();
    void DetermineDspType();
    void load_video_type();
    int DetermineEncoderType();
    void init_memory_size();
    void init_audio_reset();

    // --- [bringup] video decoders
    void init_decoder();
    int Bt819_init(int standard, int input);
    void Sa7111_init(int standard, int input);
    void Sa7110_init(int standard, int input);
    void Bt819_write_reg(int reg, int value);
    void Sa7111_write_reg(int reg, int value);
    void Sa7110_write_reg(int reg, int value);
    int Bt819_read_reg(int reg);
    int Sa7111_read_reg(int reg);
    int Sa7110_read_reg(int reg);
    void Bt819_read_reg_all(char* buffer);  // 31 bytes
    void Sa7111_read_reg_all(char* buffer); // 52 bytes
    void Sa7110_read_reg_all(char* buffer);
    int Bt819_video_signal_present();
    int Sa7111_video_signal_present();
    int Sa7110_video_signal_present();

    // --- [bringup] video encoders and GEM registers
    void init_encoder();
    void init_gem();
    int Bt856_init(int, int);
    void Bt856_write_reg(int reg, int value);
    int Bt856_read_reg(int reg);
    void Bt856_read_reg_all(char* buffer); // 31 bytes
    int Bt856_video_signal_present();

    // --- [bringup] microcode loaders
    void init_control_store();
    void init_microcode();
    int init_load_microcode(std::string name);
    int init_load_dspmicrocode(const char* path);

    // --- [bringup] video signal and capture
    int video_signal_present();
    int video_signal_going();
    int video_signal_absent();
    void video_signal_capture();
    void video_signal_shutdown();

    // What the latest bring-up found and could not open
    // (halvard/BringupRecord.h); library-wide, as the driver data are.
    const CBringupRecord& LastBringup() const;

    // Read-only views for hosts and tests (not part of the driver data).
    const CRegisterShadowMap& RegisterShadow() const { return m_registerShadow; }
    std::int32_t StatusWord() const { return m_status; }
    std::int32_t IicControlShadow() const { return m_iicControlShadow; }

private:
    friend struct CChipTestAccess;

    // The current module's address segment entry, or null while no module
    // (or an index outside the table) is selected.
    CAddressSegment* CurrentSegment();
    // The current module's selector, 0 while none is selected.
    std::uint32_t CurrentModuleSelector();
    bool ModuleSelected();
    void SendControl(int value);
    void SendData(int value);

    std::int32_t m_status = 0;
    CRegisterShadowMap m_registerShadow;
    std::int32_t m_reserved0 = 0;
    CAddressSegment m_segments[kMaxModules] = {};
    CDriver_data m_driverData = {};
    std::int32_t m_reserved1 = 0;
    std::int32_t m_reserved2 = 0;
    std::int32_t m_iicControlShadow = 0;
    std::int32_t m_reserved3 = 0;
    std::int32_t m_reserved4 = 0;
};

// The library's one instance (ELF symbol GfxChip).
extern HALVARD_API CChip GfxChip;
