-- SPDX-License-Identifier: Apache-2.0
-- Wireshark dissector for the frames Tavex exchanges with LED controller cards.
--
-- Install: copy this file into Wireshark's personal plugin folder
-- (~/.local/lib/wireshark/plugins/ on Linux, see Help > About > Folders) or run
--   tshark -X lua_script:tools/wireshark/tavex.lua -r capture.pcap
-- Display filter: tavex (tavex.command, tavex.xor.status, tavex.record.uid, ...).
--
-- Where frames are looked for: UDP 8800 and TCP 8900 (the card's own ports), TCP on the
-- card server's port (preference, default 8901), and the virtual card's serial
-- captures (TCP to port 4850, preference). Which of the framings a frame is, is read
-- from its first bytes, so RS485 and bar-screen frames are decoded wherever they turn
-- up.
--
-- Command names are those of the library's command catalogue.

local tavex = Proto("tavex", "Tavex LED controller card frames")

-- ---------------------------------------------------------------- names on the wire
local command_names = {
    [0x22] = "ProgramIndex", [0x31] = "Content", [0x51] = "StartPlay", [0x52] = "StopPlay",
    [0x60] = "CoordinateText", [0x61] = "Relay", [0x62] = "Greeting", [0x63] = "TimeCheck",
    [0x64] = "LineUp", [0x65] = "CollectedData", [0x66] = "PlayShowPage", [0x67] = "PlayImageGroup",
    [0x68] = "Voice", [0x6C] = "MultimediaShort", [0x76] = "Brightness", [0x78] = "MultimediaLong",
}
local reply_command_names = {
    [0x31] = "Content", [0x6C] = "MultimediaShort", [0x78] = "MultimediaLong", [0x81] = "Acknowledge",
    [0x68] = "Voice", [0x62] = "Greeting",
}
local rs485_code_names = {
    [0x32] = "Relay", [0x34] = "TimeCheck", [0x35] = "PlayImageGroup", [0x36] = "PlayShowPage",
    [0x37] = "CollectedData", [0x54] = "Content",
}
local bar_code_names = { [0x48] = "Settings", [0x49] = "Content" }
local kind_names = {
    [0x31] = "DateTime", [0x35] = "LineUp", [0x36] = "CollectData", [0x37] = "InternalText",
    [0x38] = "ImageGroup", [0x39] = "ImageGroupDouble", [0x3A] = "ImageGroupFull",
}
local all_command_names = {}
for k, v in pairs(command_names) do all_command_names[k] = v end
all_command_names[0x81] = "Acknowledge"

-- ---------------------------------------------------------------- fields
local f = {
    form = ProtoField.string("tavex.form", "Form"),
    direction = ProtoField.string("tavex.direction", "Direction"),
    magic = ProtoField.uint32("tavex.magic", "Magic", base.HEX),
    length = ProtoField.uint32("tavex.length", "Total length", base.DEC),
    command = ProtoField.uint8("tavex.command", "Command", base.HEX, all_command_names),
    sub_command = ProtoField.uint8("tavex.sub_command", "Sub-command", base.HEX),
    reserved = ProtoField.bytes("tavex.reserved", "Reserved"),
    payload_length = ProtoField.uint32("tavex.payload_length", "Payload length", base.DEC),
    payload = ProtoField.bytes("tavex.payload", "Payload"),
    trailer = ProtoField.uint16("tavex.trailer", "Trailer", base.HEX),
    text = ProtoField.string("tavex.text", "Text"),
    page = ProtoField.uint8("tavex.page", "Page", base.DEC),
    level = ProtoField.uint8("tavex.level", "Brightness", base.DEC),
    status = ProtoField.uint8("tavex.reply.status", "Status", base.HEX),
    judgement = ProtoField.string("tavex.reply.judgement", "Judgement"),
    rs485_length = ProtoField.uint16("tavex.rs485.length", "Length", base.DEC),
    rs485_code = ProtoField.uint8("tavex.rs485.code", "RS485 code", base.HEX, rs485_code_names),
    rs485_address = ProtoField.bytes("tavex.rs485.address", "RS485 address"),
    rs485_p1 = ProtoField.uint8("tavex.rs485.p1", "Option p1", base.HEX),
    rs485_p2 = ProtoField.uint8("tavex.rs485.p2", "Option p2", base.HEX),
    voice_address = ProtoField.uint8("tavex.voice.address", "Voice address", base.DEC),
    bar_address = ProtoField.uint8("tavex.bar.address", "Bar-screen address", base.DEC),
    bar_code = ProtoField.uint8("tavex.bar.code", "Bar-screen code", base.HEX, bar_code_names),
    crc = ProtoField.uint16("tavex.crc", "CRC-16/MODBUS", base.HEX),
    crc_status = ProtoField.string("tavex.crc.status", "CRC"),
    xor = ProtoField.uint8("tavex.xor", "XOR", base.HEX),
    xor_status = ProtoField.string("tavex.xor.status", "XOR check"),
    record = ProtoField.bytes("tavex.record", "Content record"),
    uid = ProtoField.string("tavex.record.uid", "Material number (uid)"),
    heads = ProtoField.bytes("tavex.record.head", "Display values (head)"),
    date = ProtoField.string("tavex.record.date", "Date field"),
    block_length = ProtoField.uint32("tavex.record.block_length", "Block length", base.DEC),
    raw = ProtoField.uint8("tavex.record.raw", "Raw byte", base.HEX),
    kind = ProtoField.uint8("tavex.record.kind", "Kind", base.HEX, kind_names),
    switch = ProtoField.string("tavex.record.switch", "Switch digit"),
    option = ProtoField.string("tavex.record.option", "Option digit"),
    mark = ProtoField.string("tavex.record.mark", "Mark"),
    colour = ProtoField.string("tavex.record.colour", "Colour digit"),
    variant = ProtoField.uint16("tavex.record.variant", "Variant", base.DEC),
    width = ProtoField.uint16("tavex.record.width", "Width (pixels)", base.DEC),
    height = ProtoField.uint16("tavex.record.height", "Height (pixels)", base.DEC),
    data_length = ProtoField.uint32("tavex.record.data_length", "Data length + 10", base.DEC),
    data = ProtoField.bytes("tavex.record.data", "Data"),
    record_text = ProtoField.string("tavex.record.text", "Text"),
    sequence = ProtoField.uint16("tavex.record.sequence", "Sequence", base.DEC),
    part_count = ProtoField.uint16("tavex.record.part_count", "Parts", base.DEC),
    part_no = ProtoField.uint16("tavex.record.part_no", "Part", base.DEC),
    separator = ProtoField.string("tavex.record.separator", "Separator"),
}
local field_list = {}
for _, v in pairs(f) do field_list[#field_list + 1] = v end
tavex.fields = field_list

local e = {
    xor_bad = ProtoExpert.new("tavex.xor.bad", "XOR check does not match", expert.group.CHECKSUM,
                              expert.severity.WARN),
    crc_bad = ProtoExpert.new("tavex.crc.bad", "CRC-16/MODBUS does not match", expert.group.CHECKSUM,
                              expert.severity.WARN),
    length_bad = ProtoExpert.new("tavex.length.bad", "Length fields disagree", expert.group.MALFORMED,
                                 expert.severity.WARN),
    trailer_bad = ProtoExpert.new("tavex.trailer.bad", "Trailer is not FF FF", expert.group.MALFORMED,
                                  expert.severity.WARN),
    truncated = ProtoExpert.new("tavex.truncated", "Frame is cut short", expert.group.MALFORMED,
                                expert.severity.WARN),
    refused = ProtoExpert.new("tavex.refused", "The card refused the command", expert.group.RESPONSE_CODE,
                              expert.severity.NOTE),
    unknown = ProtoExpert.new("tavex.unknown", "Not a frame of a known form", expert.group.UNDECODED,
                              expert.severity.NOTE),
}
tavex.experts = { e.xor_bad, e.crc_bad, e.length_bad, e.trailer_bad, e.truncated, e.refused, e.unknown }

tavex.prefs.server_port = Pref.uint("Card server port", 8901, "TCP port of the host's card server")
tavex.prefs.serial_port = Pref.uint("Serial capture port", 4850,
                                    "TCP port of serial lines in the virtual card's captures")

-- ---------------------------------------------------------------- checks
local function xor_of(tvb, first, last)
    local x = 0
    for i = first, last do x = bit.bxor(x, tvb(i, 1):uint()) end
    return x
end

local function crc16_modbus(tvb, first, last)
    local crc = 0xFFFF
    for i = first, last do
        crc = bit.bxor(crc, tvb(i, 1):uint())
        for _ = 1, 8 do
            if bit.band(crc, 1) ~= 0 then
                crc = bit.bxor(bit.rshift(crc, 1), 0xA001)
            else
                crc = bit.rshift(crc, 1)
            end
        end
    end
    return crc
end

local function add_gbk(tree, field, range)
    if range:len() == 0 then return tree:add(field, range, "") end
    return tree:add_packet_field(field, range, ENC_GB18030)
end

-- ---------------------------------------------------------------- content records
-- uid(9) "," heads(3) date(12) | block length (LE32) | 55 AA 00 raw kind switch option mark
-- colour "1" variant(LE16) | kind '7': width/8 height extra extra 00; others: 00 00
-- | n + 10 (LE32) | data(n) | FF 00 seq parts part 00 00 | ["-1,"]
local function dissect_records(tvb, tree, pinfo)
    local at, n = 0, tvb:len()
    local texts = {}
    while at + 33 <= n do
        local start = at
        local block = tvb(at + 25, 4):le_uint()
        local size_at = at + 29 + block
        if size_at + 4 > n then
            tree:add_proto_expert_info(e.truncated, "Content record cut short")
            return texts
        end
        local data_size = tvb(size_at, 4):le_uint()
        local record_end = size_at + 4 + data_size
        if data_size < 10 or record_end > n then
            tree:add_proto_expert_info(e.truncated, "Content record cut short")
            return texts
        end
        local r = tree:add(f.record, tvb(start, record_end - start))
        r:add(f.uid, tvb(at, 9))
        r:add(f.heads, tvb(at + 10, 3))
        r:add(f.date, tvb(at + 13, 12))
        r:add_le(f.block_length, tvb(at + 25, 4))
        local kind = tvb(at + 33, 1):uint()
        r:add(f.raw, tvb(at + 32, 1))
        r:add(f.kind, tvb(at + 33, 1))
        r:add(f.switch, tvb(at + 34, 1))
        r:add(f.option, tvb(at + 35, 1))
        r:add(f.mark, tvb(at + 36, 1))
        r:add(f.colour, tvb(at + 37, 1))
        r:add_le(f.variant, tvb(at + 39, 2))
        if kind == 0x37 and block >= 19 then
            r:add(f.width, tvb(at + 41, 2), tvb(at + 41, 2):le_uint() * 8)
            r:add_le(f.height, tvb(at + 43, 2))
        end
        r:add_le(f.data_length, tvb(size_at, 4))
        local data = tvb(size_at + 4, data_size - 10)
        if kind == 0x37 or kind == 0x35 or kind == 0x36 then
            add_gbk(r, f.record_text, data)
            -- For the Info column: a range's string() keeps the GBK byte count and cuts the
            -- longer UTF-8 form short; stringz() reads on to the trailer's 00 instead and
            -- brings its FF along as one replacement character, taken off again here.
            local text = data:stringz(ENC_GB18030):gsub("\xEF\xBF\xBD$", "")
            texts[#texts + 1] = text
        else
            r:add(f.data, data)
        end
        local trailer = size_at + 4 + data_size - 10
        r:add(f.sequence, tvb(trailer + 2, 2), tvb(trailer + 2, 2):le_uint())
        r:add(f.part_count, tvb(trailer + 4, 2), tvb(trailer + 4, 2):le_uint())
        r:add(f.part_no, tvb(trailer + 6, 2), tvb(trailer + 6, 2):le_uint())
        r:append_text(string.format(" uid %s, %s", tvb(at, 9):string(), kind_names[kind] or "kind ?"))
        at = record_end
        if at + 3 <= n and tvb(at, 3):string() == "-1," then
            r:add(f.separator, tvb(at, 3))
            at = at + 3
        end
    end
    return texts
end

-- ---------------------------------------------------------------- standard frame
-- FE 5C 4B 89 | total (LE32) | command | sub-command | reserved(3) | payload length
-- (LE32) | payload | FF FF
local function judge_net(command, status)
    if command == 0x68 then
        return status == 0x4F and "confirmed" or "not recognised"
    end
    if reply_command_names[command] == nil or command == 0x62 then return nil end
    if status == 0x31 then return "confirmed" end
    if status == 0x32 then return "refused (status 2)" end
    if status == 0x33 then return "refused (status 3)" end
    return "recognised, status unknown"
end

local function dissect_standard(tvb, pinfo, tree, to_card)
    local n = tvb:len()
    local t = tree
    t:set_text("Tavex standard frame")
    t:add(f.form, "standard"):set_generated()
    if n < 19 then
        t:add_proto_expert_info(e.truncated, "Standard frame cut short: " .. n .. " of at least 19 bytes")
        return "standard frame, cut short"
    end
    t:add(f.magic, tvb(0, 4))
    local total = tvb(4, 4):le_uint()
    local length_item = t:add_le(f.length, tvb(4, 4))
    local command = tvb(8, 1):uint()
    local command_item = t:add(f.command, tvb(8, 1))
    t:add(f.sub_command, tvb(9, 1))
    t:add(f.reserved, tvb(10, 3))
    local payload_length = tvb(13, 4):le_uint()
    local payload_item = t:add_le(f.payload_length, tvb(13, 4))
    if total ~= payload_length + 19 then
        length_item:add_proto_expert_info(e.length_bad, string.format(
            "Total length %d is not payload length %d + 19", total, payload_length))
    end
    if total > n then
        t:add_proto_expert_info(e.truncated, string.format("Frame of %d bytes, %d captured", total, n))
        total = n
    end
    local body_length = math.max(0, math.min(payload_length, total - 19))
    local payload = tvb(17, body_length)
    if body_length > 0 then t:add(f.payload, payload) end
    if total >= 19 then
        local trailer = t:add(f.trailer, tvb(total - 2, 2))
        if tvb(total - 2, 2):uint() ~= 0xFFFF then
            trailer:add_proto_expert_info(e.trailer_bad)
        end
    end

    local names = to_card and command_names or reply_command_names
    local name = names[command] or string.format("0x%02X", command)
    local info = name
    if not to_card and command == 0x62 then
        return "Greeting from the card"
    end
    if not to_card then
        command_item:append_text(" (reply)")
        local status = body_length > 0 and tvb(17, 1):uint() or nil
        if status then t:add(f.status, tvb(17, 1)) end
        local verdict = status and judge_net(command, status)
        if verdict then
            local j = t:add(f.judgement, verdict):set_generated()
            if verdict:find("refused") then j:add_proto_expert_info(e.refused, "The card refused: " .. verdict) end
            info = "reply " .. name .. ": " .. verdict
        else
            info = "reply " .. name
        end
        return info
    end
    if command == 0x31 and body_length > 0 then
        local texts = dissect_records(payload:tvb(), t, pinfo)
        if #texts > 0 then info = info .. " \"" .. table.concat(texts, "\", \"") .. "\"" end
    elseif command == 0x66 and body_length >= 1 then
        t:add(f.page, tvb(17, 1))
        info = info .. " page " .. tvb(17, 1):uint()
    elseif command == 0x76 and body_length >= 3 then
        t:add(f.level, tvb(19, 1))
        info = info .. " level " .. tvb(19, 1):uint()
    elseif command == 0x60 and body_length > 11 then
        add_gbk(t, f.text, tvb(17 + 11, body_length - 11))
    end
    return info
end

-- ---------------------------------------------------------------- RS485 and bar screens
local function add_xor(t, tvb, total)
    local expected = xor_of(tvb, 1, total - 2)
    local got = tvb(total - 1, 1):uint()
    local item = t:add(f.xor, tvb(total - 1, 1))
    if got == expected then
        t:add(f.xor_status, "good"):set_generated()
    else
        t:add(f.xor_status, "bad"):set_generated()
        item:add_proto_expert_info(e.xor_bad, string.format("XOR is 0x%02X, the bytes give 0x%02X", got, expected))
    end
end

local function frame_total(tvb, t)
    local n = tvb:len()
    local total = tvb(2, 2):uint() + 2
    if total > n then
        t:add_proto_expert_info(e.truncated, string.format("Frame of %d bytes, %d captured", total, n))
        return nil
    end
    return total
end

local function dissect_rs485(tvb, pinfo, tree, to_card)
    local t = tree
    t:set_text("Tavex RS485 addressed frame")
    t:add(f.form, "rs485"):set_generated()
    if tvb:len() < 16 then
        t:add_proto_expert_info(e.truncated)
        return "RS485 frame, cut short"
    end
    t:add(f.rs485_length, tvb(2, 2))
    local code = tvb(5, 1):uint()
    t:add(f.rs485_code, tvb(5, 1))
    t:add(f.rs485_address, tvb(7, 8))
    local total = frame_total(tvb, t)
    local info = "RS485 " .. (rs485_code_names[code] or string.format("0x%02X", code))
    if not total then return info .. ", cut short" end
    local body = 15
    if code == 0x54 and total >= 18 + 3 then
        t:add(f.rs485_p1, tvb(16, 1))
        t:add(f.rs485_p2, tvb(17, 1))
        body = 18
        local crc_at = total - 3
        local expected = crc16_modbus(tvb, 1, crc_at - 1)
        local got = tvb(crc_at, 2):le_uint()
        local item = t:add_le(f.crc, tvb(crc_at, 2))
        if got == expected then
            t:add(f.crc_status, "good"):set_generated()
        else
            t:add(f.crc_status, "bad"):set_generated()
            item:add_proto_expert_info(e.crc_bad, string.format("CRC is 0x%04X, the bytes give 0x%04X", got, expected))
        end
        local inner = tvb(body, crc_at - body):tvb()
        if inner:len() >= 4 and inner(0, 4):uint() == 0xFE5C4B89 then
            info = info .. ": " .. dissect_standard(inner, pinfo, t:add(tavex, inner()), to_card)
        end
    elseif total - 1 > body then
        t:add(f.payload, tvb(body, total - 1 - body))
    end
    add_xor(t, tvb, total)
    return info
end

local function dissect_voice(tvb, pinfo, tree)
    local t = tree
    t:set_text("Tavex RS485 voice frame")
    t:add(f.form, "rs485-voice"):set_generated()
    t:add(f.voice_address, tvb(1, 1))
    t:add(f.rs485_length, tvb(2, 2))
    local total = frame_total(tvb, t)
    if not total then return "RS485 voice, cut short" end
    if total - 1 > 6 then t:add(f.payload, tvb(6, total - 7)) end
    add_xor(t, tvb, total)
    return "RS485 Voice"
end

local function dissect_bar(tvb, pinfo, tree)
    local code = tvb(5, 1):uint()
    local t = tree
    t:set_text("Tavex bar-screen frame")
    t:add(f.form, code == 0x48 and "bar-settings" or "bar-content"):set_generated()
    t:add(f.bar_address, tvb(1, 1))
    t:add(f.rs485_length, tvb(2, 2))
    t:add(f.bar_code, tvb(5, 1))
    local total = frame_total(tvb, t)
    local info = "bar screen " .. (bar_code_names[code] or string.format("0x%02X", code))
    if not total then return info .. ", cut short" end
    if code == 0x49 and total > 25 then
        -- Text cells: (byte, colour) pairs after each block's 13-byte head; shown whole.
        t:add(f.payload, tvb(6, total - 7))
    elseif total - 1 > 6 then
        t:add(f.payload, tvb(6, total - 7))
    end
    add_xor(t, tvb, total)
    return info
end

-- Short replies of serial lines: FE 97 L(2) form code status XOR, and the voice line's
-- FE address L(2) 99 73 status XOR.
local function dissect_short_reply(tvb, pinfo, tree)
    local t = tree
    t:set_text("Tavex serial reply")
    t:add(f.form, "serial-reply"):set_generated()
    t:add(f.rs485_length, tvb(2, 2))
    local total = frame_total(tvb, t)
    if not total then return "serial reply, cut short" end
    local status = total >= 8 and tvb(6, 1):uint() or nil
    if status then t:add(f.status, tvb(6, 1)) end
    local verdict = "not recognised"
    if status == 0x4F or (tvb(1, 1):uint() == 0x97 and (status == 0x31 or status == 0x00)) then
        verdict = "confirmed"
    end
    t:add(f.judgement, verdict):set_generated()
    add_xor(t, tvb, total)
    return "serial reply: " .. verdict
end

-- ---------------------------------------------------------------- one frame
local function frame_length(tvb, offset)
    local left = tvb:len() - offset
    if left < 4 or tvb(offset, 1):uint() ~= 0xFE then return left end
    if tvb(offset + 1, 3):uint() == 0x5C4B89 then
        if left < 8 then return -1 end
        return tvb(offset + 4, 4):le_uint()
    end
    return tvb(offset + 2, 2):uint() + 2
end

local function is_to_card(pinfo)
    local dst, src = pinfo.dst_port, pinfo.src_port
    if dst == 8800 or dst == 8900 or dst == tavex.prefs.serial_port then return true end
    if src == tavex.prefs.server_port then return true end
    return false
end

local function dissect_frame(tvb, pinfo, tree)
    local to_card = is_to_card(pinfo)
    local n = tvb:len()
    local item = tree:add(tavex, tvb())
    item:add(f.direction, to_card and "to card" or "from card"):set_generated()
    tree = item
    local info
    if n >= 4 and tvb(0, 1):uint() == 0xFE and tvb(1, 3):uint() == 0x5C4B89 then
        info = dissect_standard(tvb, pinfo, tree, to_card)
    elseif n >= 6 and tvb(0, 1):uint() == 0xFE then
        local second, fifth, sixth = tvb(1, 1):uint(), tvb(4, 1):uint(), tvb(5, 1):uint()
        if not to_card then
            info = dissect_short_reply(tvb, pinfo, tree)
        elseif second == 0x98 and fifth == 0x97 then
            info = dissect_rs485(tvb, pinfo, tree, to_card)
        elseif fifth == 0x99 and sixth == 0x73 then
            info = dissect_voice(tvb, pinfo, tree)
        elseif fifth == 0x97 and (sixth == 0x48 or sixth == 0x49) then
            info = dissect_bar(tvb, pinfo, tree)
        end
    end
    if not info then
        local t = tree
    t:set_text("Tavex data")
        t:add(f.form, "unknown"):set_generated()
        t:add_proto_expert_info(e.unknown)
        info = "unrecognised bytes"
    end
    return info
end

local function add_info(pinfo, text)
    local column = tostring(pinfo.cols.info)
    if column == "" or not column:find("^Tavex") then
        pinfo.cols.info:set("Tavex " .. text)
    else
        pinfo.cols.info:append("; " .. text)
    end
end

-- One PDU of a stream (TCP, or a datagram holding several frames).
local function dissect_pdu(tvb, pinfo, tree)
    pinfo.cols.protocol:set("TAVEX")
    local info = dissect_frame(tvb, pinfo, tree)
    add_info(pinfo, info)
    return tvb:len()
end

local function pdu_length(tvb, pinfo, offset)
    local length = frame_length(tvb, offset)
    if length < 0 then return 0 end  -- need the length field
    if length < 4 then return tvb:len() - offset end
    return length
end

local tcp_length = Field.new("tcp.len")

function tavex.dissector(tvb, pinfo, tree)
    if tcp_length() ~= nil then
        dissect_tcp_pdus(tvb, tree, 8, pdu_length, dissect_pdu)
        return tvb:len()
    end
    -- UDP: a datagram may hold several frames back to back, or part of one (longer
    -- frames travel as full-size datagrams in a row).
    local at, n = 0, tvb:len()
    while at < n do
        local length = frame_length(tvb, at)
        if length <= 0 or at + length > n then length = n - at end
        dissect_pdu(tvb(at, length):tvb(), pinfo, tree)
        at = at + length
    end
    return n
end

local registered = {}
local function register_ports()
    local udp, tcp = DissectorTable.get("udp.port"), DissectorTable.get("tcp.port")
    for _, entry in ipairs(registered) do entry[1]:remove(entry[2], tavex) end
    registered = {
        { udp, 8800 }, { tcp, 8900 }, { tcp, tavex.prefs.server_port }, { tcp, tavex.prefs.serial_port },
    }
    for _, entry in ipairs(registered) do entry[1]:add(entry[2], tavex) end
end
tavex.prefs_changed = register_ports
register_ports()
