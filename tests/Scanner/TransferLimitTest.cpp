// Commands within the transport's transfer limit: memory and flash transfers go in pieces at
// consecutive addresses, image and measuring reads in reads no longer than the limit, and the unit
// sees the same data as without a limit; a command that cannot go in pieces fails with the error
// that names the node, its limit and the fix.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AspiTargetPort.h"
#include "CAddressData.h"
#include "CCDB_Read.h"
#include "CCmdError.h"
#include "CHolmiFlash.h"
#include "CSumBuf.h"
#include "ScannerFixture.h"
#include "SimFlash.h"
#include "SimScanState.h"
#include "Sti.h"
#include "StiCdb.h"
#include "StiDevicePort.h"

namespace
{
const char kNode[] = "/dev/sg7";
const DWORD kLimit = 122880;       // usb-storage at 480 Mb/s
const DWORD kImageBlock = 1048576; // the pipeline's block of image data

// The bus of a real unit as its provider presents it, with the simulated unit behind it: a command
// longer than the limit is refused before it reaches the unit, and the REQUEST SENSE after it
// reads the length sense. A limit of 0 carries everything.
class LimitedSti final : public StiDevicePort
{
public:
    explicit LimitedSti(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}

    std::string LocalName() const override { return "MORVA SX-H480 USB #1"; }
    std::string InternalName() const override { return "LIMITED\\0"; }
    std::string DevicePath() const override { return "limited"; }
    bool IsPresent() const override { return m_device->IsPresent(); }
    bool Acquire() override { return m_device->Acquire(); }
    void Release() override { m_device->Release(); }
    DWORD TransferLimit() override { return limit; }
    std::string NodeName() const override { return kNode; }
    Status Execute(const BYTE* cdb, int cdbLength, DWORD direction, BYTE* data, DWORD length,
                   DWORD* moved) override
    {
        *moved = 0;
        if (cdb[0] == 0x03 && m_refused)
        {
            BYTE sense[STI_LENGTH_SENSE_SIZE];
            StiMakeLengthSense(sense, limit);
            *moved = std::min<DWORD>(length, sizeof sense);
            std::copy_n(sense, *moved, data);
            m_refused = false;
            return Status::Good;
        }
        m_refused = direction != STICDB_DIR_NONE && limit && length > limit;
        if (m_refused)
            return Status::Check;
        SimDir dir = direction == STICDB_DIR_IN    ? SimDir::In
                     : direction == STICDB_DIR_OUT ? SimDir::Out
                                                   : SimDir::None;
        SimResult r = m_device->Execute(cdb, cdbLength, dir, data, length);
        *moved = r.moved;
        return r.status == SimStatus::Good    ? Status::Good
               : r.status == SimStatus::Check ? Status::Check
                                              : Status::Gone;
    }
    DWORD limit = 0;

private:
    std::shared_ptr<SimDevice> m_device;
    bool m_refused = false;
};

class LimitedTarget final : public AspiTargetPort
{
public:
    explicit LimitedTarget(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}

    DWORD TransferLimit() override { return limit; }
    Status Execute(const BYTE* cdb, int cdbLength, BYTE dirFlags, BYTE* data, DWORD length, DWORD* moved,
                   BYTE* sense, DWORD senseLength) override
    {
        *moved = 0;
        if (dirFlags && limit && length > limit)
            return Status::TooLong;
        SimDir dir = dirFlags == 0x08 ? SimDir::In : dirFlags == 0x10 ? SimDir::Out : SimDir::None;
        std::lock_guard<std::recursive_mutex> lock(m_device->Mutex());
        SimResult r = m_device->Execute(cdb, cdbLength, dir, data, length);
        *moved = r.moved;
        if (r.status == SimStatus::Good)
            return Status::Good;
        if (r.status != SimStatus::Check)
            return Status::Gone;
        const BYTE requestSense[6] = {0x03, 0, 0, 0, BYTE(senseLength), 0};
        m_device->Execute(requestSense, 6, SimDir::In, sense, senseLength);
        return Status::Check;
    }
    DWORD limit = 0;

private:
    std::shared_ptr<SimDevice> m_device;
};

SimInstallOptions WithoutPorts()
{
    SimInstallOptions o;
    o.sti = false;
    o.aspi = false;
    return o;
}

// The byte that the flash block at 0x60000000 holds at an address in these tests.
BYTE PatternAt(DWORD address)
{
    return BYTE((address * 2654435761u) >> 24);
}

struct Piece
{
    DWORD address, length;
    bool operator==(const Piece&) const = default;
};

class TransferLimitTest : public ScannerTest
{
protected:
    TransferLimitTest()
    {
        StiAddDevicePort(sti);
        AspiAddTarget(0, 2, aspi);
    }
    ~TransferLimitTest() override
    {
        scanner->CloseDevice();
        StiRemoveDevicePort(sti);
        AspiRemoveTarget(aspi);
    }

    void Open(DWORD limit, const char* name = kStiName)
    {
        scanner->CloseDevice();
        sti->limit = aspi->limit = limit;
        // The scanner object keeps the names it was given: the unit leaves the Still Image list
        // for it to fall back to ASPI.
        if (std::string(name) == kStiName)
            StiAddDevicePort(sti);
        else
            StiRemoveDevicePort(sti);
        ASSERT_TRUE(scanner->OpenByName(name));
        device->ClearRecords();
    }

    // The commands of one opcode that reached the unit: their address (bytes 2-5) and length (6-8).
    std::vector<Piece> Sent(BYTE opcode) const
    {
        std::vector<Piece> out;
        for (const SimRecord& r : Records())
            if (r.cdb[0] == opcode)
                out.push_back({DWORD(r.cdb[2] << 24 | r.cdb[3] << 16 | r.cdb[4] << 8 | r.cdb[5]),
                               DWORD(r.cdb[6] << 16 | r.cdb[7] << 8 | r.cdb[8])});
        return out;
    }

    // The reads of image data (READ(10) data type 0) that reached the unit, by length.
    std::vector<DWORD> ImageReads() const
    {
        std::vector<DWORD> out;
        for (const SimRecord& r : Records())
            if (r.cdb[0] == 0x28 && r.cdb[2] == 0x00)
                out.push_back(DWORD(r.cdb[6] << 16 | r.cdb[7] << 8 | r.cdb[8]));
        return out;
    }

    SimInstallGuard portless{device, WithoutPorts()};
    std::shared_ptr<LimitedSti> sti = std::make_shared<LimitedSti>(device);
    std::shared_ptr<LimitedTarget> aspi = std::make_shared<LimitedTarget>(device);
};

// The pieces a transfer of `length` bytes at `address` goes in: consecutive, none above `limit`.
std::vector<Piece> PiecesOf(DWORD address, DWORD length, DWORD limit)
{
    std::vector<Piece> out;
    for (DWORD done = 0; done < length; done += std::min(limit, length - done))
        out.push_back({address + done, std::min(limit, length - done)});
    return out;
}

// Lengths around a limit: one piece short of it, one of it, one past it, and four with a last byte.
std::vector<DWORD> AroundTheLimit(DWORD limit)
{
    return {limit - 512, limit, limit + 512, 3 * limit + 1};
}

TEST_F(TransferLimitTest, EachTransportLearnsTheLimitAtTheOpenAndNoLimitIsNone)
{
    Open(kLimit);
    EXPECT_EQ(scanner->GetMaxTransfer(), kLimit);
    Open(kLimit, "ASPI\\MORVA");
    EXPECT_EQ(scanner->nTransport, TRANSPORT_ASPI);
    EXPECT_EQ(scanner->GetMaxTransfer(), kLimit);
    Open(0);
    EXPECT_EQ(scanner->GetMaxTransfer(), 0u);
}

TEST_F(TransferLimitTest, MemoryReadsAndWritesGoInPiecesAtConsecutiveAddresses)
{
    const int kBlock = 34; // 2 MiB at 0x60000000
    const DWORD base = CHolmiFlash().GetBlockAddress(kBlock) + 1;
    std::vector<BYTE> flash(0x200000);
    for (DWORD i = 0; i < flash.size(); ++i)
        flash[i] = PatternAt(0x60000000 + i);
    SimSetFlashBlock(*device, kBlock, flash);
    Open(kLimit);
    for (DWORD length : AroundTheLimit(kLimit))
    {
        SCOPED_TRACE(length);
        CMsgBuffer buf{int(length)};
        device->ClearRecords();
        scanner->ReadBuffer(base, buf);
        EXPECT_EQ(Sent(0x3B), PiecesOf(base, length, kLimit));
        EXPECT_TRUE(std::equal(buf.GetData(), buf.GetData() + length, flash.begin() + 1))
            << "the bytes of the unit";

        // The unit keeps no memory this large that it can be written to: what reached it is compared.
        for (DWORD i = 0; i < length; ++i)
            buf.SetByte(int(i), BYTE(i * 7 + i / 251));
        device->ClearRecords();
        scanner->WriteBuffer(base, buf);
        const std::vector<SimRecord> sent = Records();
        ASSERT_EQ(Sent(0x3C), PiecesOf(base, length, kLimit));
        for (size_t k = 0; k < sent.size(); ++k)
            EXPECT_TRUE(
                std::equal(sent[k].dataOut.begin(), sent[k].dataOut.end(), buf.GetData() + k * kLimit))
                << "piece " << k;
    }
}

TEST_F(TransferLimitTest, FlashPiecesStayWithinALimitBelowTheirOwnSize)
{
    const DWORD kSmall = 768;
    CHolmiFlash map;
    const DWORD start = map.GetBlockAddress(17);
    Open(kSmall);
    scanner->ChangeBootMode();
    for (DWORD length : AroundTheLimit(kSmall))
    {
        SCOPED_TRACE(length);
        std::vector<BYTE> bytes(length);
        for (DWORD i = 0; i < length; ++i)
            bytes[i] = BYTE(i * 13 + i / 256);
        CAddressData block(start, bytes.data(), int(length));
        CAddressData back(start, NULL, int(length));
        device->ClearRecords();
        scanner->EraseAndWriteFlash(block);
        scanner->ReadFlash(back);
        EXPECT_EQ(Sent(0x2D), PiecesOf(start, length, kSmall));
        EXPECT_EQ(Sent(0x2E), PiecesOf(start, length, kSmall));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.GetData()));
        scanner->ResetMessageLists();

        // The firmware load's write of the same pieces.
        std::reverse(bytes.begin(), bytes.end());
        CMsgBuffer firmware;
        firmware.SetData(bytes.data(), int(length));
        scanner->EraseFlashBlock(start);
        device->ClearRecords();
        scanner->WriteMemory(start, firmware);
        EXPECT_EQ(Sent(0x2D), PiecesOf(start, length, kSmall)) << "the firmware load's write";
        scanner->ReadFlash(back);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.GetData())) << "the firmware load's write";
        scanner->ResetMessageLists();
    }
}

// The image reads of a page of `page` bytes in the pipeline's 1 MiB blocks, none longer than
// `limit`: each block filled by reads of the limit and the rest of the block, until one comes back
// short (after a whole read at the page's end: with nothing).
std::vector<DWORD> ImageReadsOf(DWORD page, DWORD limit)
{
    std::vector<DWORD> out;
    for (DWORD left = page;;)
        for (DWORD done = 0; done < kImageBlock;)
        {
            const DWORD n = std::min(limit, kImageBlock - done);
            out.push_back(n);
            if (n > left)
                return out;
            left -= n;
            done += n;
        }
}

TEST_F(TransferLimitTest, ImageReadsFillTheBlockInReadsWithinTheLimitAndReadTheSamePage)
{
    // Around the limit within one block, then a page of exactly one block and one of three blocks,
    // whose full blocks each end with a read of the block's rest.
    std::vector<DWORD> pages = AroundTheLimit(kLimit);
    pages.push_back(kImageBlock);
    pages.push_back(2 * kImageBlock + 3 * kLimit + 1);
    for (DWORD page : pages)
    {
        SCOPED_TRACE(page);
        SimScanOf(*device).pageBytesOverride = page;
        SimScanOf(*device).pageBytesPatterned = true;
        std::vector<std::vector<BYTE>> blocks[2];
        std::vector<DWORD> reads[2];
        for (DWORD limit : {0u, kLimit})
        {
            Open(limit);
            scanner->Scan(FALSE, 0);
            do
            {
                std::unique_ptr<CMsgBuffer> block(scanner->ReadImageBlock());
                blocks[limit != 0].push_back(block->Vector());
            } while (!scanner->IsEndOfData());
            reads[limit != 0] = ImageReads();
        }
        EXPECT_EQ(reads[0], std::vector<DWORD>(page / kImageBlock + 1, kImageBlock))
            << "without a limit the reads of today";
        EXPECT_EQ(reads[1], ImageReadsOf(page, kLimit));
        EXPECT_EQ(blocks[1], blocks[0]) << "the same page in the same blocks";
        // The blocks of today: whole ones, then the rest of the page (at a whole block: nothing).
        ASSERT_EQ(blocks[1].size(), page / kImageBlock + 1);
        std::vector<BYTE> read, expected(page);
        for (const std::vector<BYTE>& b : blocks[1])
        {
            EXPECT_EQ(b.size(), &b == &blocks[1].back() ? page % kImageBlock : kImageBlock);
            read.insert(read.end(), b.begin(), b.end());
        }
        for (DWORD i = 0; i < page; ++i)
            expected[i] = SimPagePatternByte(i);
        EXPECT_TRUE(read == expected) << "each byte of the page where the unit sent it";
    }
}

TEST_F(TransferLimitTest, MeasuringScansReadWithinTheLimitAndSumTheSamePage)
{
    for (DWORD page : AroundTheLimit(kLimit))
    {
        SCOPED_TRACE(page);
        SimScanOf(*device).pageBytesOverride = page;
        SimScanOf(*device).pageBytesPatterned = true;
        std::vector<UINT> sums[2];
        std::vector<DWORD> reads[2];
        for (DWORD limit : {0u, kLimit})
        {
            Open(limit);
            scanner->SelectAdjustMode(3, 12, 600);
            scanner->nScanMode = 254;
            CSumBuf s;
            scanner->MeasurePixelSums(s);
            sums[limit != 0].assign(s.GetData(), s.GetData() + s.GetSize());
            reads[limit != 0] = ImageReads();
        }
        EXPECT_EQ(reads[0], std::vector<DWORD>{1048576});
        EXPECT_EQ(reads[1], std::vector<DWORD>((page + kLimit) / kLimit, kLimit));
        EXPECT_EQ(sums[1], sums[0]);
        ASSERT_FALSE(sums[0].empty());
        EXPECT_NE(*std::min_element(sums[0].begin(), sums[0].end()),
                  *std::max_element(sums[0].begin(), sums[0].end()))
            << "a page whose bytes differ, so that one out of place changes its sums";
    }
}

TEST_F(TransferLimitTest, ACommandThatCannotGoInPiecesFailsNamingTheNodeItsLimitAndTheFix)
{
    for (const char* name : {kStiName, "ASPI\\MORVA"})
    {
        SCOPED_TRACE(name);
        Open(kLimit, name);
        CMsgBuffer page{int(kLimit + 512)};
        CCDB_Read cdb;
        cdb.SetDataType(0x8C);
        cdb.SetTransferLength(kLimit + 512);
        CCmdError* error = nullptr;
        try
        {
            scanner->ReadArray(cdb, page);
        }
        catch (CCmdError* e)
        {
            error = e;
        }
        ASSERT_NE(error, nullptr);
        std::unique_ptr<CCmdError> own(error);
        CString text;
        const std::string message = (LPCSTR)own->GetErrorMessage(text);
        EXPECT_NE(message.find(name == kStiName ? kNode : "ASPI host adapter 0, target 2"), std::string::npos)
            << message;
        EXPECT_NE(message.find("at most 122880 bytes"), std::string::npos) << message;
        EXPECT_NE(message.find("needs 123392"), std::string::npos) << message;
        EXPECT_NE(message.find("max_sectors"), std::string::npos) << message;
        EXPECT_NE(message.find("udev rule 60-sxh480.rules"), std::string::npos) << message;
        EXPECT_TRUE(Sent(0x28).empty()) << "the unit never saw it";
        scanner->TestUnitReady();
    }
}
} // namespace
