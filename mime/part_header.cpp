/*
 * Reads the fields the display needs from an unfolded header: type, charset and boundary come from
 * Content-Type, the attachment flag and file name from Content-Disposition.
 */
#include "mime/part_header.h"

#include "mime/content_field.h"

TPartHeader ReadPartHeader(const TUnfoldedHeader& header) {
    TPartHeader part;
    const TContentField type = ParseContentField(FieldBody(header, "Content-Type"));
    // A type without its subtype is no type (RFC 2045 5.2): the default holds.
    if (type.value.find('/') != std::string::npos)
        part.type = type.value;
    part.charset = Parameter(type, "charset");
    part.boundary = Parameter(type, "boundary");
    part.transferEncoding = FieldBody(header, "Content-Transfer-Encoding");
    const TContentField disposition = ParseContentField(FieldBody(header, "Content-Disposition"));
    part.attachment = disposition.value == "attachment";
    part.fileName = DecodedParameter(disposition, "filename");
    // An empty filename, absent or given, falls back to Content-Type's name parameter.
    if (part.fileName.empty())
        part.fileName = DecodedParameter(type, "name");
    return part;
}
