#include "halvard/RegisterLoader.h"

#include <cstring>

#include "regloader/DataFile.h"
#include "regloader/HexScan.h"

namespace {

constexpr const char* kSeparators = " \t\n";
constexpr const char* kQuotes = "\"'";
constexpr const char* kSeparatorsAndQuotes = " \t\n\"'";

char* SkipBlanks(char* p) {
    while (*p != '\0' && halvard::IsBlank(*p))
        ++p;
    return p;
}

bool ReadHexToken(const char* token, int& out) {
    std::uint32_t value = 0;
    if (!halvard::ScanHex32(token, std::strlen(token), value))
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

CRegisterLoader::CRegisterLoader() = default;

CRegisterLoader::CRegisterLoader(const char* fileName) {
    Initialize(fileName);
}

CRegisterLoader::~CRegisterLoader() = default;

void CRegisterLoader::Initialize(const char* fileName) {
    // A second Initialize moves on to the new file; the old one is closed.
    m_file.reset();
    m_fileName[0] = '\0';
    m_commentChar = kDefaultCommentChar;
    m_tokenCount = 0;
    m_tokenPos = nullptr;
    if (fileName == nullptr)
        return;
    // A name that does not fit the name buffer is refused rather than cut,
    // so that a shortened name never opens some other file.
    const std::size_t length = std::strlen(fileName);
    if (length >= static_cast<std::size_t>(kFileNameSize))
        return;
    std::memcpy(m_fileName, fileName, length + 1);
    m_file.reset(halvard::OpenDataFile(m_fileName).release());
}

int CRegisterLoader::GetAddress() {
    return m_address;
}

int CRegisterLoader::GetValue() {
    return m_value;
}

void CRegisterLoader::SetCommentChar(char c) {
    m_commentChar = c;
}

const char* CRegisterLoader::GetToken(int index) const {
    return index >= 0 && index < m_tokenCount ? m_tokens[index] : nullptr;
}

bool CRegisterLoader::ReadLine() {
    int stored = 0;
    for (;;) {
        if (stored == kLineSize - 1)
            break;
        int c = std::fgetc(m_file.get());
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = std::fgetc(m_file.get());
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, m_file.get());
        }
        m_line[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    m_line[stored] = '\0';
    return stored > 0;
}

char* CRegisterLoader::NextToken() {
    char* run = m_tokenPos;
    if (run == nullptr)
        return nullptr;
    char* token = run + std::strspn(run, kSeparatorsAndQuotes);
    if (*token == '\0') {
        m_tokenPos = nullptr;
        return nullptr;
    }
    // A token opened by a quote in the skipped run lasts to the same quote.
    char* quote = std::strpbrk(run, kQuotes);
    char* end = (quote != nullptr && quote < token) ? std::strchr(token, *quote)
                                                    : std::strpbrk(token, kSeparators);
    if (end != nullptr) {
        *end = '\0';
        m_tokenPos = end + 1;
    } else {
        m_tokenPos = nullptr;
    }
    return token;
}

void CRegisterLoader::Tokenize(char* start) {
    m_tokenPos = start;
    int count = 0;
    // An eleventh token is split off too, and then dropped.
    for (int seen = 0; seen <= kMaxTokens; ++seen) {
        char* token = NextToken();
        if (token == nullptr)
            break;
        if (count < kMaxTokens)
            m_tokens[count++] = token;
    }
    m_tokenCount = count;
}

int CRegisterLoader::GotoNextEntry() {
    if (!m_file) {
        m_tokenCount = 0;
        return 0;
    }
    for (;;) {
        if (!ReadLine()) {
            m_tokenCount = 0;
            return 0;
        }
        char* text = SkipBlanks(m_line);
        if (*text == '\0')
            continue;
        if (*text == kCommandChar) {
            ProcessCommand(text);
            continue;
        }
        if (*text == m_commentChar)
            continue;
        Tokenize(text);
        if (m_tokenCount >= 1)
            ReadHexToken(m_tokens[0], m_address);
        if (m_tokenCount >= 2)
            ReadHexToken(m_tokens[1], m_value);
        return 1;
    }
}

int CRegisterLoader::GetNextAddressData(int& address, int& value) {
    int found;
    do {
        found = GotoNextEntry();
    } while (found != 0 && m_tokenCount < 2);
    address = m_address;
    value = m_value;
    return found;
}

void CRegisterLoader::LoadTemplate() {
    if (!m_file)
        return;
    std::rewind(m_file.get());
    std::string valueText;
    std::string thirdText;
    while (GotoNextEntry() != 0) {
        // An entry without a second or third token keeps the last texts seen.
        if (m_tokenCount >= 2)
            valueText = m_tokens[1];
        if (m_tokenCount >= 3)
            thirdText = m_tokens[2];
        m_entries.push_back(CTemplateEntry{m_address, valueText, thirdText});
        const int length = static_cast<int>(valueText.size());
        if (length > m_longestValueText)
            m_longestValueText = length;
        if (m_address > m_largestAddress)
            m_largestAddress = m_address;
    }
}

void CRegisterLoader::ProcessCommand(std::string line) {
    if (line.empty())
        return;
    std::size_t start = 1;
    while (start < line.size() && halvard::IsBlank(line[start]))
        ++start;
    m_commands.push_back(line.substr(start));
}

unsigned int CRegisterLoader::GetVariableValue(const char* name) {
    if (name == nullptr)
        return 0;
    for (const std::string& command : m_commands) {
        if (command.find(name) == std::string::npos)
            continue;
        const std::size_t equals = command.find('=');
        const char* text = command.c_str() + (equals == std::string::npos ? 0 : equals + 1);
        return halvard::StrToUl16(text);
    }
    return 0;
}
