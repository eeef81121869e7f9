#include "converter/Console.h"

#include "stream/StreamExceptions.h"

void TConsoleWriter::WriteLine(const TString &text)
{
    std::string bytes = Utf8FromString(text + u"\r\n");
    if (std::fwrite(bytes.data(), 1, bytes.size(), _out) != bytes.size() || std::fflush(_out) != 0)
        throw TStreamWriteException();
}
