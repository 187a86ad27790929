-- SPDX-License-Identifier: Apache-2.0
-- Wireshark dissector for the frames Tavex exchanges with LED controller cards.
--
-- Install: copy this file into Wireshark's personal plugin folder
-- (~/.local/lib/wireshark/plugins/ on Linux, see Help > About > Folders) or run
--   tshark -X lua_script:tools/wireshark/tavex.lua -r capture.pcap
-- Display filter: tavex (tavex.command, tavex.text, tavex.page, tavex.relay, tavex.type,
-- tavex.clock, tavex.fragment.no, tavex.reply.result, ...).
--
-- Where frames are looked for: UDP 8800 and TCP 8900 (the card's own ports), the virtual
-- card's serial captures (TCP port 4850, preference), and any other TCP or UDP
-- conversation whose first bytes are a standard frame's magic (the card server's port
-- needs no setting). Which framing a frame is, is read from its first bytes.
--
-- It reads what the card reads: a frame the library cut into UDP datagrams is put back
-- together; every command's payload becomes named fields; an answer is linked to the
-- frame it answers (the newest one on its conversation, as the library takes it), with a
-- warning when its command does not fit; answers are judged as the library judges them
-- on their kind of line (network or serial). Command names are those of the library's
-- command catalogue.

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
    [0x38] = "ImageGroup",
}
local all_command_names = {}
for k, v in pairs(command_names) do all_command_names[k] = v end
all_command_names[0x81] = "Acknowledge"
local colour_names = { [0x1F] = "red", [0x1E] = "green", [0x0A] = "yellow" }
local weekdays = { [0] = "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" }

-- The standard command whose payload an RS485 code carries.
local command_of_rs485_code = { [0x32] = 0x61, [0x34] = 0x63, [0x35] = 0x67, [0x36] = 0x66, [0x37] = 0x65 }

-- ---------------------------------------------------------------- fields
local f = {
    form = ProtoField.string("tavex.form", "Form"),
    direction = ProtoField.string("tavex.direction", "Direction"),
    line = ProtoField.string("tavex.line", "Line"),
    magic = ProtoField.uint32("tavex.magic", "Magic", base.HEX),
    length = ProtoField.uint32("tavex.length", "Total length", base.DEC),
    command = ProtoField.uint8("tavex.command", "Command", base.HEX, all_command_names),
    sub_command = ProtoField.uint8("tavex.sub_command", "Sub-command", base.HEX),
    reserved = ProtoField.bytes("tavex.reserved", "Reserved"),
    payload_length = ProtoField.uint32("tavex.payload_length", "Payload length", base.DEC),
    payload = ProtoField.bytes("tavex.payload", "Payload"),
    trailer = ProtoField.uint16("tavex.trailer", "Trailer", base.HEX),
    datagram = ProtoField.framenum("tavex.datagram", "Datagram of this frame", base.NONE),
    reassembled_in = ProtoField.framenum("tavex.reassembled_in", "Frame put together in", base.NONE),
    part = ProtoField.string("tavex.part", "Part of a frame"),
    answer_to = ProtoField.framenum("tavex.answer_to", "Answer to the frame in", base.NONE, frametype.REQUEST),
    answered_in = ProtoField.framenum("tavex.answered_in", "Answered in", base.NONE, frametype.RESPONSE),
    -- what the commands say
    text = ProtoField.string("tavex.text", "Text"),
    page = ProtoField.uint8("tavex.page", "Page", base.DEC),
    relay = ProtoField.uint8("tavex.relay", "Relay", base.DEC),
    relay_state = ProtoField.uint8("tavex.relay.state", "State", base.DEC),
    relay_delay = ProtoField.uint8("tavex.relay.delay", "Delay", base.DEC),
    brightness_option = ProtoField.uint8("tavex.brightness.option", "Option", base.DEC),
    brightness_level = ProtoField.uint8("tavex.brightness.level", "Level", base.DEC),
    clock = ProtoField.string("tavex.clock", "Clock"),
    weekday = ProtoField.uint8("tavex.weekday", "Day of the week (0 Sunday)", base.DEC),
    type = ProtoField.uint8("tavex.type", "Type", base.DEC),
    value = ProtoField.string("tavex.value", "Value"),
    extra = ProtoField.uint8("tavex.extra", "Extra", base.DEC),
    x = ProtoField.uint16("tavex.x", "X", base.DEC),
    y = ProtoField.uint16("tavex.y", "Y", base.DEC),
    width = ProtoField.uint16("tavex.width", "Width (pixels)", base.DEC),
    height = ProtoField.uint16("tavex.height", "Height (pixels)", base.DEC),
    window = ProtoField.uint8("tavex.window", "Window", base.DEC),
    stop_time = ProtoField.uint8("tavex.stop_time", "Stop time", base.DEC),
    colour = ProtoField.string("tavex.colour", "Colour"),
    flash = ProtoField.bool("tavex.flash", "Flashing"),
    line_check = ProtoField.bytes("tavex.line.check", "Line check"),
    volume = ProtoField.uint8("tavex.voice.volume", "Volume", base.DEC),
    sound = ProtoField.uint8("tavex.voice.sound", "Prompt sound", base.DEC),
    voice_tag = ProtoField.uint8("tavex.voice.tag", "Voice", base.DEC),
    speech = ProtoField.string("tavex.voice.speech", "Speech with its tags"),
    forward_port = ProtoField.uint8("tavex.voice.forward_port", "Forwarded to port", base.DEC),
    program = ProtoField.string("tavex.program.number", "Program number"),
    program_start = ProtoField.string("tavex.program.start", "Page starts"),
    program_end = ProtoField.string("tavex.program.end", "Page ends"),
    template_uid = ProtoField.string("tavex.template.uid", "Template material (uid)"),
    template_kind = ProtoField.string("tavex.template.kind", "Template kind"),
    image_group = ProtoField.uint8("tavex.image_group", "Image group", base.DEC),
    play_mode = ProtoField.uint8("tavex.play.mode", "Play mode", base.HEX),
    play_values = ProtoField.bytes("tavex.play.values", "Play values p3..p8"),
    fragment_no = ProtoField.uint16("tavex.fragment.no", "Fragment", base.DEC),
    fragment_count = ProtoField.uint16("tavex.fragment.count", "Fragments", base.DEC),
    image_count = ProtoField.uint16("tavex.image_count", "Images in the group", base.DEC),
    data = ProtoField.bytes("tavex.data", "Data"),
    -- content records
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
    colour_digit = ProtoField.string("tavex.record.colour", "Colour digit"),
    variant = ProtoField.uint16("tavex.record.variant", "Variant", base.DEC),
    data_length = ProtoField.uint32("tavex.record.data_length", "Data length + 10", base.DEC),
    sequence = ProtoField.uint16("tavex.record.sequence", "Sequence", base.DEC),
    separator = ProtoField.string("tavex.record.separator", "Separator"),
    -- RS485, voice and bar-screen framings
    rs485_length = ProtoField.uint16("tavex.rs485.length", "Length", base.DEC),
    rs485_code = ProtoField.uint8("tavex.rs485.code", "RS485 code", base.HEX, rs485_code_names),
    rs485_address = ProtoField.string("tavex.rs485.address", "RS485 address"),
    rs485_p1 = ProtoField.uint8("tavex.rs485.p1", "Option p1", base.HEX),
    rs485_p2 = ProtoField.uint8("tavex.rs485.p2", "Option p2", base.HEX),
    voice_address = ProtoField.uint8("tavex.voice.address", "Voice address", base.DEC),
    bar_address = ProtoField.uint8("tavex.bar.address", "Bar-screen address", base.DEC),
    bar_code = ProtoField.uint8("tavex.bar.code", "Bar-screen code", base.HEX, bar_code_names),
    bar_save = ProtoField.bool("tavex.bar.power_off_save", "Kept at power-off"),
    bar_chars = ProtoField.uint8("tavex.bar.chars", "Characters per screen", base.DEC),
    bar_loop = ProtoField.string("tavex.bar.loop", "Loop times"),
    bar_screens = ProtoField.uint16("tavex.bar.screens", "Screens", base.DEC),
    bar_screen = ProtoField.uint16("tavex.bar.screen", "Screen", base.DEC),
    bar_screen_text = ProtoField.string("tavex.bar.screen_text", "Screen text"),
    bar_mark = ProtoField.string("tavex.bar.mark", "Mark"),
    bar_colour = ProtoField.uint8("tavex.bar.colour", "Colour", base.DEC),
    bar_move_in = ProtoField.uint8("tavex.bar.move_in", "Moves in", base.DEC),
    bar_move_out = ProtoField.uint8("tavex.bar.move_out", "Moves out", base.DEC),
    bar_speed = ProtoField.uint8("tavex.bar.speed", "Speed", base.DEC),
    bar_value1 = ProtoField.uint8("tavex.bar.value1", "Value 1", base.DEC),
    bar_value2 = ProtoField.uint8("tavex.bar.value2", "Value 2", base.DEC),
    bar_choice = ProtoField.uint8("tavex.bar.choice", "Choice", base.DEC),
    bar_level = ProtoField.uint8("tavex.bar.level", "Level", base.DEC),
    bar_switch = ProtoField.uint8("tavex.bar.switch", "Switch", base.DEC),
    crc = ProtoField.uint16("tavex.crc", "CRC-16/MODBUS", base.HEX),
    crc_status = ProtoField.string("tavex.crc.status", "CRC"),
    xor = ProtoField.uint8("tavex.xor", "XOR", base.HEX),
    xor_status = ProtoField.string("tavex.xor.status", "XOR check"),
    -- answers
    status = ProtoField.uint8("tavex.reply.status", "Status", base.HEX),
    result = ProtoField.uint8("tavex.reply.result", "The library's result", base.DEC),
    judgement = ProtoField.string("tavex.reply.judgement", "Judgement"),
}
local field_list = {}
for _, v in pairs(f) do field_list[#field_list + 1] = v end
tavex.fields = field_list

local e = {
    xor_bad = ProtoExpert.new("tavex.xor.bad", "XOR check does not match", expert.group.CHECKSUM,
                              expert.severity.WARN),
    crc_bad = ProtoExpert.new("tavex.crc.bad", "CRC-16/MODBUS does not match", expert.group.CHECKSUM,
                              expert.severity.WARN),
    check_bad = ProtoExpert.new("tavex.check.bad", "A value and its check do not match", expert.group.CHECKSUM,
                                expert.severity.WARN),
    length_bad = ProtoExpert.new("tavex.length.bad", "Length fields disagree", expert.group.MALFORMED,
                                 expert.severity.WARN),
    trailer_bad = ProtoExpert.new("tavex.trailer.bad", "Trailer is not FF FF", expert.group.MALFORMED,
                                  expert.severity.WARN),
    truncated = ProtoExpert.new("tavex.truncated", "Frame is cut short", expert.group.MALFORMED,
                                expert.severity.WARN),
    refused = ProtoExpert.new("tavex.refused", "The card refused the command", expert.group.RESPONSE_CODE,
                              expert.severity.NOTE),
    other_command = ProtoExpert.new("tavex.answer.other_command",
                                    "The answer is one to another command (late or stray)",
                                    expert.group.SEQUENCE, expert.severity.WARN),
    unasked = ProtoExpert.new("tavex.answer.unasked", "An answer with no frame before it, or a second one",
                              expert.group.SEQUENCE, expert.severity.NOTE),
    unknown = ProtoExpert.new("tavex.unknown", "Not a frame of a known form", expert.group.UNDECODED,
                              expert.severity.NOTE),
}
tavex.experts = { e.xor_bad, e.crc_bad, e.check_bad, e.length_bad, e.trailer_bad, e.truncated, e.refused,
                  e.other_command, e.unasked, e.unknown }

tavex.prefs.serial_port = Pref.uint("Serial capture port", 4850,
                                    "TCP port of serial lines in the virtual card's captures")

-- ---------------------------------------------------------------- small helpers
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

-- A GBK text as a field; returns its UTF-8 form for the Info column. (A range's
-- string() keeps the GBK byte count and cuts the longer UTF-8 form short, so the value
-- is read back from the field just added.)
local text_values = {}
for name, abbreviation in pairs({ text = "tavex.text", value = "tavex.value", speech = "tavex.voice.speech",
                                  bar_mark = "tavex.bar.mark", bar_screen_text = "tavex.bar.screen_text" }) do
    text_values[f[name]] = Field.new(abbreviation)
end

local function add_gbk(tree, field, range)
    if range == nil or range:len() == 0 then
        tree:add(field, range, "")
        return ""
    end
    tree:add_packet_field(field, range, ENC_GB18030)
    local values = { text_values[field]() }
    local last = values[#values]
    return last and last.value or ""
end

-- Cells of bytes picked out of a range (bar screens spread a text over byte/colour
-- pairs) become a text of their own.
local function add_gbk_bytes(tree, field, bytes, name)
    if bytes:len() == 0 then
        tree:add(field, "")
        return ""
    end
    return add_gbk(tree, field, bytes:tvb(name)())
end

-- A value byte followed by its complement.
local function pair(tree, field, range, what)
    local v, c = range(0, 1):uint(), range(1, 1):uint()
    local item = tree:add(field, range(0, 1))
    if bit.bxor(v, 0xFF) ~= c then
        item:add_proto_expert_info(e.check_bad, string.format("%s 0x%02X is followed by 0x%02X, not its complement",
                                                              what, v, c))
    end
    return v, item
end

local function need(tree, range, count, what)
    if range:len() < count then
        tree:add_proto_expert_info(e.truncated, string.format("%s: %d of %d bytes", what, range:len(), count))
        return false
    end
    return true
end

local function rs485_address_text(range)
    local numbers, leading_zeros = {}, true
    for i = 0, 7 do
        numbers[#numbers + 1] = tostring(range(i, 1):uint())
        if i < 7 and range(i, 1):uint() ~= 0 then leading_zeros = false end
    end
    if leading_zeros then return numbers[8] end
    return table.concat(numbers, "_")
end

-- ---------------------------------------------------------------- payloads
local payload = {}

function payload.show_page(p, t)
    if not need(t, p, 2, "Show page") then return "" end
    local page = pair(t, f.page, p, "Page")
    return " page " .. page
end

function payload.relay(p, t)
    local said = {}
    for relay = 1, math.min(8, math.floor(p:len() / 2)) do
        local at = (relay - 1) * 2
        local v = p(at, 1):uint()
        if v ~= 0xFF then
            local r = t:add(f.relay, p(at, 2), relay)
            r:set_text("Relay " .. relay)
            if bit.bxor(v, 0xFF) ~= p(at + 1, 1):uint() then
                r:add_proto_expert_info(e.check_bad, "The relay's value is not followed by its complement")
            end
            if v == 0xFC or v == 0xFD then
                local state = v == 0xFC and 1 or 2
                r:add(f.relay_state, p(at, 1), state)
                r:append_text(": state " .. state)
                said[#said + 1] = "relay " .. relay .. " state " .. state
            elseif v >= 0xB0 and v <= 0xBF then
                r:add(f.relay_delay, p(at, 1), v - 0xAF)
                r:append_text(": delay " .. (v - 0xAF))
                said[#said + 1] = "relay " .. relay .. " delay " .. (v - 0xAF)
            else
                r:add_proto_expert_info(e.check_bad, string.format("0x%02X is neither a switch nor a delay", v))
            end
        end
    end
    return #said > 0 and " " .. table.concat(said, ", ") or ""
end

function payload.brightness(p, t)
    if not need(t, p, 4, "Brightness") then return "" end
    local option = pair(t, f.brightness_option, p(0, 2), "Option")
    local level = pair(t, f.brightness_level, p(2, 2), "Level")
    return string.format(" option %d level %d", option, level)
end

-- A clock text "1#" + 16 digits + ending: YYYY MM DD WW hh mm ss.
local function clock_text(p, t)
    local text = p:string()
    local d = text:sub(3, 18)
    if #d ~= 16 or not d:match("^%d+$") or text:sub(1, 2) ~= "1#" then
        t:add(f.data, p)
        t:add_proto_expert_info(e.check_bad, "Not a clock text 1#<16 digits>#")
        return ""
    end
    local clock = string.format("%s-%s-%s %s:%s:%s", d:sub(1, 4), d:sub(5, 6), d:sub(7, 8), d:sub(11, 12),
                                d:sub(13, 14), d:sub(15, 16))
    t:add(f.clock, p(2, 16), clock)
    local weekday = tonumber(d:sub(9, 10))
    t:add(f.weekday, p(10, 2), weekday)
    return " " .. clock .. " (" .. (weekdays[weekday] or "?") .. ")"
end
payload.time_check = clock_text
payload.greeting = clock_text

-- The RS485 clock check: yy mm dd wd hh mm ss in binary.
function payload.binary_clock(p, t)
    if not need(t, p, 7, "Clock") then return "" end
    local v = {}
    for i = 0, 6 do v[i] = p(i, 1):uint() end
    local clock = string.format("%04d-%02d-%02d %02d:%02d:%02d", 2000 + v[0], v[1], v[2], v[4], v[5], v[6])
    t:add(f.clock, p(0, 7), clock)
    t:add(f.weekday, p(3, 1))
    return " " .. clock
end

-- 0x80 | x (LE16) | y (LE16) | 00 | extra1 | extra2<<4 | extra3 | T | text(T)
function payload.coordinate_text(p, t)
    if not need(t, p, 9, "Coordinate text") then return "" end
    t:add_le(f.x, p(1, 2))
    t:add_le(f.y, p(3, 2))
    t:add(f.extra, p(6, 1))
    t:add(f.extra, p(7, 1), bit.rshift(p(7, 1):uint(), 4))
    t:add(f.extra, p(7, 1), bit.band(p(7, 1):uint(), 0x0F))
    local length = p(8, 1):uint()
    if length ~= p:len() - 9 then
        t:add_proto_expert_info(e.length_bad, string.format("Text length byte %d, %d bytes follow", length,
                                                            p:len() - 9))
    end
    local text = add_gbk(t, f.text, p(9, math.min(length, p:len() - 9)))
    return string.format(" at %d,%d \"%s\"", p(1, 2):le_uint(), p(3, 2):le_uint(), text)
end

-- type | 00 | extra | extra | length | text, as often as there are values.
function payload.collected_data(p, t)
    local at, said = 0, {}
    while at + 5 <= p:len() do
        local length = p(at + 4, 1):uint()
        if at + 5 + length > p:len() then break end
        local v = t:add(p(at, 5 + length), "Value")
        v:add(f.type, p(at, 1))
        local text = add_gbk(v, f.value, p(at + 5, length))
        v:append_text(string.format(" type %d: %s", p(at, 1):uint(), text))
        said[#said + 1] = string.format("type %d = \"%s\"", p(at, 1):uint(), text)
        at = at + 5 + length
    end
    if at ~= p:len() then t:add_proto_expert_info(e.truncated, "Collected value cut short") end
    return " " .. table.concat(said, ", ")
end

-- window | 00 | length | 00 | 53 | 00 | stop time | [1D] colour text (colour text)... [1C] | check(2)
function payload.line_up(p, t)
    local n = p:len()
    if not need(t, p, 10, "Queue-calling line") then return "" end
    t:add(f.window, p(0, 1))
    t:add(f.stop_time, p(6, 1))
    local c = xor_of(p, 0, n - 3)
    local high = bit.band(bit.arshift(bit.lshift(c, 24), 28), 0xFF)
    local check = t:add(f.line_check, p(n - 2, 2))
    if p(n - 2, 1):uint() ~= high or p(n - 1, 1):uint() ~= bit.band(c, 0x0F) then
        check:add_proto_expert_info(e.check_bad, string.format("Line check is %s, the bytes give %02x%02x",
                                                               tostring(p(n - 2, 2):bytes()), high, bit.band(c, 0x0F)))
    end
    local first, last = 7, n - 3
    local flash = p(first, 1):uint() == 0x1D and p(last, 1):uint() == 0x1C
    t:add(f.flash, p(first, 1), flash)
    if flash then first, last = first + 1, last - 1 end
    local said, colour, start = {}, nil, first
    for i = first, last + 1 do
        local byte = i <= last and p(i, 1):uint() or nil
        if i > last or colour_names[byte] then
            if colour and i > start then
                local piece = t:add(p(start, i - start), "Piece")
                piece:add(f.colour, p(start - 1, 1), colour)
                local text = add_gbk(piece, f.text, p(start, i - start))
                piece:append_text(" " .. colour .. ": " .. text)
                said[#said + 1] = "{" .. colour .. "}" .. text
            end
            if byte then colour, start = colour_names[byte], i + 1 end
        end
    end
    return string.format(" to window %d%s: %s", p(0, 1):uint(), flash and " (flashing)" or "", table.concat(said))
end

-- FD | length (BE16) | 01 00 | speech | [00 00]
local function voice(p, t, with_trailer)
    if not need(t, p, 5, "Voice") then return "" end
    local length = p(1, 2):uint()
    if length < 2 or 5 + length - 2 > p:len() then
        t:add_proto_expert_info(e.length_bad, "Voice length " .. length .. " does not fit the payload")
        return ""
    end
    local speech = p(5, length - 2)
    local text = speech:string()
    local at = 0
    local volume = text:match("^%[v(%d+)%]")
    if volume then
        t:add(f.volume, speech(1, #volume + 1), tonumber(volume))
        at = #volume + 3
    end
    for prefix = 1, 3 do
        local tag = "sound" .. prefix .. "01 "
        if text:sub(at + 1, at + #tag) == tag then
            t:add(f.sound, speech(at, #tag), prefix)
            at = at + #tag
            break
        end
    end
    if text:sub(at + 1, at + 5) == "[m3] " then
        t:add(f.voice_tag, speech(at, 5), 1)
        at = at + 5
    elseif text:sub(at + 1, at + 6) == "[m51] " then
        t:add(f.voice_tag, speech(at, 6), 2)
        at = at + 6
    end
    local spoken = add_gbk(t, f.text, speech(at, speech:len() - at))
    add_gbk(t, f.speech, speech)
    return " \"" .. spoken .. "\""
end
function payload.voice(p, t) return voice(p, t, true) end

-- group | complement | p9 is 0 | mode | 00 | p3 | p4 (LE16) | p5 (LE16) | p6 | p7 | p8
function payload.play_image_group(p, t)
    if not need(t, p, 13, "Play image group") then return "" end
    local group = pair(t, f.image_group, p(0, 2), "Image group")
    t:add(f.play_mode, p(3, 1))
    t:add(f.play_values, p(5, 8))
    return string.format(" %d (mode 0x%02X)", group, p(3, 1):uint())
end

-- Long form: x/8 y w/8 h 00 00 count no data; short form: a10 a11 00 00 count no data.
local function multimedia(p, t, long)
    local head = long and 10 or 4
    if not need(t, p, head + 4, "Multimedia") then return "" end
    if long then
        t:add(f.x, p(0, 2), p(0, 2):le_uint() * 8)
        t:add_le(f.y, p(2, 2))
        t:add(f.width, p(4, 2), p(4, 2):le_uint() * 8)
        t:add_le(f.height, p(6, 2))
    else
        t:add(f.extra, p(0, 1))
        t:add(f.extra, p(1, 1))
    end
    t:add_le(f.fragment_count, p(head, 2))
    t:add_le(f.fragment_no, p(head + 2, 2))
    if p:len() > head + 4 then t:add(f.data, p(head + 4, p:len() - head - 4)) end
    return string.format(" fragment %d of %d (numbered from 0)", p(head + 2, 2):le_uint(), p(head, 2):le_uint())
end
payload.multimedia_short = function(p, t) return multimedia(p, t, false) end
payload.multimedia_long = function(p, t) return multimedia(p, t, true) end

-- The program index: number(9) then per page ",START-END." and 39-character templates.
function payload.program_index(p, t)
    local text = p:string()
    if #text < 9 then return "" end
    t:add(f.program, p(0, 9))
    local at, pages, templates = 9, 0, 0
    while at < #text do
        local dash = text:find("-", at + 2, true)
        local stop = dash and text:find(".", dash + 1, true)
        if text:sub(at + 1, at + 1) ~= "," or not stop then
            t:add_proto_expert_info(e.check_bad, "Page times are not ,START-END.")
            break
        end
        local page = t:add(p(at, stop - at), "Page " .. (pages + 1))
        pages = pages + 1
        page:add(f.program_start, p(at + 1, dash - at - 2))
        page:add(f.program_end, p(dash, stop - dash - 1))
        at = stop
        while at + 39 <= #text and text:sub(at + 1, at + 1) ~= "," do
            local r = p(at, 39)
            local tt = page:add(r, "Template")
            tt:add(f.template_uid, r(0, 9))
            tt:add(f.template_kind, r(9, 1))
            tt:add(f.x, r(10, 3), tonumber(r(10, 3):string()) * 8)
            tt:add(f.y, r(13, 3), tonumber(r(13, 3):string()))
            tt:add(f.width, r(16, 3), tonumber(r(16, 3):string()) * 8)
            tt:add(f.height, r(19, 3), tonumber(r(19, 3):string()))
            templates = templates + 1
            at = at + 39
        end
        if at < #text and text:sub(at + 1, at + 1) ~= "," then
            t:add_proto_expert_info(e.truncated, "Template record cut short")
            break
        end
    end
    return string.format(" %s: %d page(s), %d template(s)", text:sub(1, 9), pages, templates)
end

-- uid(9) "," heads(3) date(12) | block length (LE32) | 55 AA 00 raw kind switch option mark
-- colour "1" variant(LE16) | kind '7': width/8 height extra extra 00; others: 00 00
-- | n + 10 (LE32) | data(n) | FF 00 seq count no 00 00 | ["-1,"]
function payload.content(p, t)
    local at, n, said = 0, p:len(), {}
    while at + 33 <= n do
        local block = p(at + 25, 4):le_uint()
        local size_at = at + 29 + block
        if size_at + 4 > n or p(size_at, 4):le_uint() < 10 or size_at + 4 + p(size_at, 4):le_uint() > n then
            t:add_proto_expert_info(e.truncated, "Content record cut short")
            return " " .. table.concat(said, "; ")
        end
        local data_size = p(size_at, 4):le_uint() - 10
        local record_end = size_at + 4 + data_size + 10
        local r = t:add(f.record, p(at, record_end - at))
        local kind = p(at + 33, 1):uint()
        r:add(f.uid, p(at, 9))
        r:add(f.heads, p(at + 10, 3))
        r:add(f.date, p(at + 13, 12))
        r:add_le(f.block_length, p(at + 25, 4))
        r:add(f.raw, p(at + 32, 1))
        r:add(f.kind, p(at + 33, 1))
        r:add(f.switch, p(at + 34, 1))
        r:add(f.option, p(at + 35, 1))
        r:add(f.mark, p(at + 36, 1))
        r:add(f.colour_digit, p(at + 37, 1))
        if kind == 0x38 then
            r:add_le(f.image_count, p(at + 39, 2))
        else
            r:add_le(f.variant, p(at + 39, 2))
        end
        if kind == 0x37 and block >= 19 then
            r:add(f.width, p(at + 41, 2), p(at + 41, 2):le_uint() * 8)
            r:add_le(f.height, p(at + 43, 2))
        end
        r:add_le(f.data_length, p(size_at, 4))
        local data = p(size_at + 4, data_size)
        local trailer = size_at + 4 + data_size
        local line = string.format("%s uid %d", kind_names[kind] or "kind ?", tonumber(p(at, 9):string()) or -1)
        if kind == 0x37 then
            line = line .. " \"" .. add_gbk(r, f.text, data) .. "\""
        elseif kind == 0x38 then
            if data_size > 0 then r:add(f.data, data) end
            r:add_le(f.fragment_count, p(trailer + 4, 2))
            r:add_le(f.fragment_no, p(trailer + 6, 2))
            line = line .. string.format(" fragment %d/%d", p(trailer + 6, 2):le_uint(), p(trailer + 4, 2):le_uint())
        else
            if data_size > 0 then r:add(f.data, data) end
            r:add_le(f.sequence, p(trailer + 2, 2))
        end
        r:append_text(" " .. line)
        said[#said + 1] = line
        at = record_end
        if at + 3 <= n and p(at, 3):string() == "-1," then
            r:add(f.separator, p(at, 3))
            at = at + 3
        end
    end
    if at < n then t:add_proto_expert_info(e.truncated, "Content record cut short") end
    return " " .. table.concat(said, "; ")
end

local payload_of_command = {
    [0x22] = payload.program_index, [0x31] = payload.content, [0x60] = payload.coordinate_text,
    [0x61] = payload.relay, [0x62] = payload.greeting, [0x63] = payload.time_check, [0x64] = payload.line_up,
    [0x65] = payload.collected_data, [0x66] = payload.show_page, [0x67] = payload.play_image_group,
    [0x68] = payload.voice, [0x6C] = payload.multimedia_short, [0x76] = payload.brightness,
    [0x78] = payload.multimedia_long,
}
local payload_of_rs485_code = {
    [0x32] = payload.relay, [0x34] = payload.binary_clock, [0x35] = payload.play_image_group,
    [0x36] = payload.show_page, [0x37] = payload.collected_data,
}

-- ---------------------------------------------------------------- answers
-- The library's judgement of an answer on its kind of line: the result, or nil when the
-- answer lets the next attempt run (network), or "so far" (an unlisted status).
local function judge(line, tvb)
    local n = tvb:len()
    local function at(i) return i < n and tvb(i, 1):uint() or nil end
    if line == "serial" then
        if n == 0 or at(0) ~= 0xFE then return 1 end
        if at(3) == 0x89 then
            local s = at(17)
            if s == 0x31 or s == 0x4F then return 0 end
            if s == 0x32 then return 3 end
            return 1
        end
        if at(6) == 0x4F then return 0 end
        if at(1) == 0x97 and (at(6) == 0x31 or at(6) == 0x00) then return 0 end
        return 1
    end
    if at(0) ~= 0xFE or at(3) ~= 0x89 then return nil end
    local command, s = at(8), at(17)
    if command == 0x68 then return s == 0x4F and 0 or nil end
    if command == 0x31 or command == 0x6C or command == 0x78 or command == 0x81 then
        if s == 0x31 then return 0 end
        if s == 0x32 then return 3 end
        if s == 0x33 then return 4 end
        return "so far"
    end
    return nil
end

local function add_judgement(t, line, tvb)
    local result = judge(line, tvb)
    local text
    if result == nil then
        text = "not recognised"
    elseif result == "so far" then
        text = "recognised, unlisted status: the result so far"
    else
        t:add(f.result, result):set_generated()
        text = ({ [0] = "confirmed", [1] = "failed (1)", [3] = "refused (3)", [4] = "refused (4)" })[result]
    end
    local j = t:add(f.judgement, text):set_generated()
    if result == 3 or result == 4 then j:add_proto_expert_info(e.refused, "The card refused: " .. text) end
    return text
end

-- ---------------------------------------------------------------- frame forms
-- FE 5C 4B 89 | total (LE32) | command | sub-command | reserved(3) | payload length
-- (LE32) | payload | FF FF
local function dissect_standard(tvb, pinfo, t, frame)
    local n = tvb:len()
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
    frame.command = command
    local command_item = t:add(f.command, tvb(8, 1))
    t:add(f.sub_command, tvb(9, 1))
    t:add(f.reserved, tvb(10, 3))
    local payload_length = tvb(13, 4):le_uint()
    t:add_le(f.payload_length, tvb(13, 4))
    if total ~= payload_length + 19 then
        length_item:add_proto_expert_info(e.length_bad, string.format(
            "Total length %d is not payload length %d + 19", total, payload_length))
    end
    if total > n then
        t:add_proto_expert_info(e.truncated, string.format("Frame of %d bytes, %d captured", total, n))
        total = n
    end
    local body_length = math.max(0, math.min(payload_length, total - 19))
    local p = tvb(17, body_length)
    local trailer = t:add(f.trailer, tvb(17 + body_length, 2))
    if tvb(17 + body_length, 2):uint() ~= 0xFFFF then trailer:add_proto_expert_info(e.trailer_bad) end

    if not frame.to_card then
        command_item:append_text(" (reply)")
        if command == 0x62 then
            frame.greeting = true
            local g = t:add(p, "Greeting from the card")
            return "Greeting from the card" .. payload.greeting(p, g)
        end
        if body_length > 0 then t:add(f.status, tvb(17, 1)) end
        local name = reply_command_names[command] or string.format("0x%02X", command)
        return "reply " .. name .. ": " .. add_judgement(t, frame.line, tvb(0, total))
    end
    local name = command_names[command] or string.format("0x%02X", command)
    if command == 0x68 then t:add(f.forward_port, tvb(9, 1)) end
    local read = payload_of_command[command]
    if body_length > 0 then
        local pt = t:add(f.payload, p)
        if read then
            pt:set_text(name)
            return name .. read(p, pt)
        end
    end
    return name
end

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

-- FE 98 L(2) 97 code 00 address(8) | body | XOR; code 0x54: 01 p1 p2 | standard frame | CRC | XOR
local function dissect_rs485(tvb, pinfo, t, frame)
    t:set_text("Tavex RS485 addressed frame")
    t:add(f.form, "rs485"):set_generated()
    if tvb:len() < 16 then
        t:add_proto_expert_info(e.truncated)
        return "RS485 frame, cut short"
    end
    t:add(f.rs485_length, tvb(2, 2))
    local code = tvb(5, 1):uint()
    frame.command = code
    t:add(f.rs485_code, tvb(5, 1))
    local address = rs485_address_text(tvb(7, 8))
    t:add(f.rs485_address, tvb(7, 8), address)
    local total = frame_total(tvb, t)
    local info = "RS485 " .. (rs485_code_names[code] or string.format("0x%02X", code)) .. " to " .. address
    if not total then return info .. ", cut short" end
    if code == 0x54 and total >= 18 + 3 then
        t:add(f.rs485_p1, tvb(16, 1))
        t:add(f.rs485_p2, tvb(17, 1))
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
        local inner = tvb(18, crc_at - 18):tvb()
        if inner:len() >= 4 and inner(0, 4):uint() == 0xFE5C4B89 then
            local it = t:add(inner(), "Standard frame")
            local inside = { to_card = true, line = frame.line }
            info = info .. ": " .. dissect_standard(inner, pinfo, it, inside)
            it:set_text("Standard frame: " .. (command_names[inside.command or -1] or "?"))
        end
    elseif total - 1 > 15 then
        local p = tvb(15, total - 16)
        local pt = t:add(f.payload, p)
        local read = payload_of_rs485_code[code]
        if read then
            pt:set_text(command_names[command_of_rs485_code[code]] or "Payload")
            info = info .. ":" .. read(p, pt)
        end
    end
    add_xor(t, tvb, total)
    return info
end

-- FE address L(2) 99 73 | voice payload | XOR
local function dissect_voice(tvb, pinfo, t, frame)
    t:set_text("Tavex RS485 voice frame")
    t:add(f.form, "rs485-voice"):set_generated()
    frame.command = 0x68
    t:add(f.voice_address, tvb(1, 1))
    t:add(f.rs485_length, tvb(2, 2))
    local total = frame_total(tvb, t)
    if not total then return "RS485 voice, cut short" end
    local info = "RS485 Voice to " .. tvb(1, 1):uint()
    if total - 1 > 6 then
        local p = tvb(6, total - 7)
        local pt = t:add(f.payload, p)
        pt:set_text("Voice")
        info = info .. voice(p, pt, false)
    end
    add_xor(t, tvb, total)
    return info
end

-- Content: FE address L(2) 97 49 FF 55 AA 00 save chars 01 loop(BE16) screens(BE16) 00,
-- then per screen: number(BE16) in stop out speed prefix flash-start flash-length 00 00 00
-- [mark cells] text cells (byte, colour). Settings: FE 01 00 11 97 48 v1 v2 choice level
-- 00 00 55 address switch 00 00 00 XOR.
local function dissect_bar(tvb, pinfo, t, frame)
    local code = tvb(5, 1):uint()
    t:set_text("Tavex bar-screen frame")
    t:add(f.form, code == 0x48 and "bar-settings" or "bar-content"):set_generated()
    frame.command = code
    t:add(f.rs485_length, tvb(2, 2))
    t:add(f.bar_code, tvb(5, 1))
    local total = frame_total(tvb, t)
    local info = "bar screen " .. (bar_code_names[code] or string.format("0x%02X", code))
    if not total then return info .. ", cut short" end
    if code == 0x48 then
        if total >= 19 then
            t:add(f.bar_address, tvb(13, 1))
            t:add(f.bar_value1, tvb(6, 1))
            t:add(f.bar_value2, tvb(7, 1))
            t:add(f.bar_choice, tvb(8, 1), tvb(8, 1):uint() - 1)
            t:add(f.bar_level, tvb(9, 1))
            t:add(f.bar_switch, tvb(14, 1), tvb(14, 1):uint() == 0 and 1 or 0)
            info = info .. string.format(" for %d: level %d", tvb(13, 1):uint(), tvb(9, 1):uint())
        end
        add_xor(t, tvb, total)
        return info
    end
    t:add(f.bar_address, tvb(1, 1))
    local address = tvb(1, 1):uint()
    if total < 19 then
        add_xor(t, tvb, total)
        return info
    end
    t:add(f.bar_save, tvb(10, 1), tvb(10, 1):uint() == 0x82)
    local chars = tvb(11, 1):uint()
    t:add(f.bar_chars, tvb(11, 1))
    local loop = tvb(13, 2):uint()
    t:add(f.bar_loop, tvb(13, 2), loop == 0xFFFF and "forever" or tostring(loop))
    local count = tvb(15, 2):uint()
    t:add(f.bar_screens, tvb(15, 2))
    local at, all, mark = 18, ByteArray.new(), nil
    for k = 1, count do
        if at + 12 > total - 1 then break end
        local prefix = tvb(at + 6, 1):uint()
        local cells = 2 * chars - prefix
        local with_mark = prefix > 0 and address >= 1 and address <= 19
        local size = 12 + 2 * (cells + (with_mark and prefix or 0))
        if cells <= 0 or at + size > total - 1 then
            t:add_proto_expert_info(e.truncated, "Screen " .. k .. " does not fit the frame")
            break
        end
        local s = t:add(tvb(at, size), "Screen " .. k)
        s:add(f.bar_screen, tvb(at, 2))
        s:add(f.bar_move_in, tvb(at + 2, 1))
        s:add(f.stop_time, tvb(at + 3, 1))
        s:add(f.bar_move_out, tvb(at + 4, 1))
        s:add(f.bar_speed, tvb(at + 5, 1))
        local cell = at + 12
        if with_mark then
            local bytes = ByteArray.new()
            for i = 0, prefix - 1 do
                local b = tvb(cell + 2 * i, 1):uint()
                if b == 0 then break end
                bytes:append(tvb(cell + 2 * i, 1):bytes())
            end
            mark = add_gbk_bytes(s, f.bar_mark, bytes, "Bar-screen mark")
            cell = cell + 2 * prefix
        end
        local text = ByteArray.new()
        for i = 0, cells - 1 do text:append(tvb(cell + 2 * i, 1):bytes()) end
        s:add(f.bar_colour, tvb(cell + 1, 1))
        add_gbk_bytes(s, f.bar_screen_text, text, "Bar-screen text")
        all:append(text)
        at = at + size
    end
    -- Trailing fill spaces are layout, not text.
    local keep = all:len()
    while keep > 0 and all:get_index(keep - 1) == 0x20 do keep = keep - 1 end
    local text = add_gbk_bytes(t, f.text, keep > 0 and all:subset(0, keep) or ByteArray.new(), "Bar-screen text")
    add_xor(t, tvb, total)
    return string.format("%s to %d%s: \"%s\" in %d screen(s)", info, address, mark and " [" .. mark .. "]" or "", text,
                         count)
end

-- Short answers of serial lines: FE 97 L(2) form code status XOR, and the voice line's
-- FE address L(2) 99 73 status XOR.
local function dissect_short_reply(tvb, pinfo, t, frame)
    t:set_text("Tavex serial reply")
    t:add(f.form, "serial-reply"):set_generated()
    t:add(f.rs485_length, tvb(2, 2))
    local total = frame_total(tvb, t)
    if not total then return "serial reply, cut short" end
    if total >= 8 then
        frame.command = tvb(5, 1):uint()
        t:add(f.status, tvb(6, 1))
    end
    local verdict = add_judgement(t, frame.line, tvb(0, total))
    add_xor(t, tvb, total)
    return "serial reply: " .. verdict
end

-- ---------------------------------------------------------------- who answers whom
-- Answers are linked on the first pass and the links kept by packet and place in it,
-- so that every later pass shows the same.
local links = {}          -- "packet:index" -> { request = packet, warning = text, note = text }
local answered = {}       -- "packet:index" of a request -> packet of its first answer
local newest = {}         -- conversation -> the newest frame to the card on it
local host_side = {}      -- conversation (found by its magic) -> "address:port" of the host

local function endpoint(address, port) return tostring(address) .. ":" .. tostring(port) end

local function conversation_of(pinfo)
    local a, b = endpoint(pinfo.src, pinfo.src_port), endpoint(pinfo.dst, pinfo.dst_port)
    if a < b then return a .. " " .. b end
    return b .. " " .. a
end

-- The answer a frame to the card asks for, to tell an answer to another command: a
-- standard reply's command byte, or the code a serial short answer repeats.
local function expected_answer(frame)
    if frame.form == "standard" then
        local own = { [0x31] = 0x31, [0x68] = 0x68, [0x6C] = 0x6C, [0x78] = 0x78, [0x62] = 0x62 }
        return "standard", own[frame.command] or 0x81
    elseif frame.form == "rs485" then
        return "short", frame.command
    elseif frame.form == "rs485-voice" then
        return "voice", nil
    end
    return "short", nil  -- bar screens answer with their address
end

local function link(pinfo, frame, id, t)
    local conv = conversation_of(pinfo)
    if not pinfo.visited then
        if frame.to_card then
            if frame.form ~= "unknown" and frame.form ~= "part" then
                newest[conv] = { packet = pinfo.number, id = id, form = frame.form, command = frame.command }
            end
        elseif frame.form ~= "unknown" and frame.form ~= "part" then
            local request = newest[conv]
            -- A card's greeting is no answer, except to the card server's greeting.
            if frame.greeting and not (request and request.command == 0x62 and request.form == "standard") then
                request = nil
            elseif request then
                local l = { request = request.packet }
                local form, command = expected_answer(request)
                if answered[request.id] then
                    l.note = "A second answer to the frame in " .. request.packet
                elseif frame.form == "standard" and form == "standard" and frame.command ~= command then
                    l.warning = string.format(
                        "An answer to another command: its command is 0x%02X, the frame in %d (%s) asks for 0x%02X",
                        frame.command, request.packet, all_command_names[request.command] or "?", command)
                elseif frame.form == "serial-reply" and form == "short" and command and frame.command ~= command then
                    l.warning = string.format("An answer to another command: code 0x%02X, the frame in %d has 0x%02X",
                                              frame.command, request.packet, command)
                end
                answered[request.id] = answered[request.id] or pinfo.number
                links[id] = l
            elseif not frame.greeting then
                links[id] = { note = "An answer with no frame to the card before it" }
            end
        end
    end
    local l = links[id]
    if l then
        if l.request then t:add(f.answer_to, l.request):set_generated() end
        if l.warning then t:add_proto_expert_info(e.other_command, l.warning) end
        if l.note then t:add_proto_expert_info(e.unasked, l.note) end
    end
    if answered[id] then t:add(f.answered_in, answered[id]):set_generated() end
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

local function card_ports()
    return { [8800] = true, [8900] = true, [tavex.prefs.serial_port] = true }
end

-- Which way a frame goes: by the card's ports; on a conversation found by its magic, by
-- the side that sent the card server's greeting; else by its shape (an answer is a
-- standard frame of 20 bytes with a reply command and a status).
local function is_to_card(tvb, pinfo)
    local ports = card_ports()
    if ports[pinfo.dst_port] then return true end
    if ports[pinfo.src_port] then return false end
    local conv = conversation_of(pinfo)
    local src = endpoint(pinfo.src, pinfo.src_port)
    local standard = tvb:len() >= 9 and tvb(0, 4):uint() == 0xFE5C4B89
    if not host_side[conv] and standard and tvb(8, 1):uint() == 0x62 and not pinfo.visited then
        host_side[conv] = src
    end
    if host_side[conv] then return host_side[conv] == src end
    if standard and tvb:len() >= 20 and tvb(4, 4):le_uint() == 20 then
        local command, status = tvb(8, 1):uint(), tvb(17, 1):uint()
        local reply = reply_command_names[command] ~= nil and command ~= 0x62
        local a_status = status == 0x31 or status == 0x32 or status == 0x33 or status == 0x4F
        return not (reply and a_status)
    end
    return true
end

local function line_of(pinfo)
    if pinfo.src_port == tavex.prefs.serial_port or pinfo.dst_port == tavex.prefs.serial_port then return "serial" end
    return "network"
end

local pdu_packet, pdu_index = -1, 0

local function add_info(pinfo, text)
    local column = tostring(pinfo.cols.info)
    if column == "" or not column:find("^Tavex") then
        pinfo.cols.info:set("Tavex " .. text)
    else
        pinfo.cols.info:append("; " .. text)
    end
end

local function dissect_frame(tvb, pinfo, tree, extra)
    if pdu_packet ~= pinfo.number then pdu_packet, pdu_index = pinfo.number, 0 end
    pdu_index = pdu_index + 1
    local id = pinfo.number .. ":" .. pdu_index
    pinfo.cols.protocol:set("TAVEX")
    local frame = { to_card = is_to_card(tvb, pinfo), line = line_of(pinfo), form = "unknown" }
    local n = tvb:len()
    local t = tree:add(tavex, tvb())
    t:add(f.direction, frame.to_card and "to card" or "from card"):set_generated()
    t:add(f.line, frame.line):set_generated()
    if extra then extra(t) end
    local info
    if n >= 4 and tvb(0, 1):uint() == 0xFE and tvb(1, 3):uint() == 0x5C4B89 then
        frame.form = "standard"
        info = dissect_standard(tvb, pinfo, t, frame)
    elseif n >= 6 and tvb(0, 1):uint() == 0xFE then
        local second, fifth, sixth = tvb(1, 1):uint(), tvb(4, 1):uint(), tvb(5, 1):uint()
        if not frame.to_card then
            frame.form = "serial-reply"
            info = dissect_short_reply(tvb, pinfo, t, frame)
        elseif second == 0x98 and fifth == 0x97 then
            frame.form = "rs485"
            info = dissect_rs485(tvb, pinfo, t, frame)
        elseif fifth == 0x99 and sixth == 0x73 then
            frame.form = "rs485-voice"
            info = dissect_voice(tvb, pinfo, t, frame)
        elseif fifth == 0x97 and (sixth == 0x48 or sixth == 0x49) then
            frame.form = "bar"
            info = dissect_bar(tvb, pinfo, t, frame)
        end
    end
    if not info then
        t:set_text("Tavex data")
        t:add(f.form, "unknown"):set_generated()
        t:add_proto_expert_info(e.unknown)
        info = "unrecognised bytes"
    end
    link(pinfo, frame, id, t)
    add_info(pinfo, info)
    return n
end

-- ---------------------------------------------------------------- streams and datagrams
local function pdu_length(tvb, pinfo, offset)
    local length = frame_length(tvb, offset)
    if length < 0 then return 0 end  -- need the length field
    if length < 4 then return tvb:len() - offset end
    return length
end

-- UDP: the library sends a frame longer than a datagram as full datagrams in a row, the
-- last holding the rest. The parts of one frame are gathered per sender and receiver on
-- the first pass; the frame is read where its last part arrives.
local udp_pending = {}  -- "from to" -> { bytes = ByteArray, need = n, packets = {...} }
local udp_whole = {}    -- packet -> { bytes = ByteArray, packets = {...} } completed there
local udp_part = {}     -- packet -> { total = n, index = k } for the parts before the last

local function udp_datagram(tvb, pinfo, tree)
    local flow = endpoint(pinfo.src, pinfo.src_port) .. " " .. endpoint(pinfo.dst, pinfo.dst_port)
    local whole_capture = tvb:len() == tvb:reported_length_remaining()
    if not pinfo.visited then
        local pending = udp_pending[flow]
        if pending then
            pending.bytes:append(tvb:bytes())
            pending.packets[#pending.packets + 1] = pinfo.number
            if pending.bytes:len() >= pending.need or not whole_capture then
                udp_pending[flow] = nil
                udp_whole[pinfo.number] = pending
            else
                udp_part[pinfo.number] = { total = pending.need, index = #pending.packets }
            end
        elseif whole_capture and tvb:len() >= 8 and tvb(0, 4):uint() == 0xFE5C4B89 then
            local total = tvb(4, 4):le_uint()
            if total > tvb:len() and total <= 3000 then
                udp_pending[flow] = { bytes = tvb:bytes(), need = total, packets = { pinfo.number } }
                udp_part[pinfo.number] = { total = total, index = 1 }
            end
        end
    end
    local part = udp_part[pinfo.number]
    if part then
        pinfo.cols.protocol:set("TAVEX")
        local t = tree:add(tavex, tvb())
        t:set_text(string.format("Tavex datagram %d of a %d-byte frame", part.index, part.total))
        t:add(f.form, "part"):set_generated()
        t:add(f.part, string.format("datagram %d of a %d-byte frame", part.index, part.total)):set_generated()
        add_info(pinfo, string.format("datagram %d of a %d-byte frame", part.index, part.total))
        return tvb:len()
    end
    local whole = udp_whole[pinfo.number]
    local frames = tvb
    if whole then frames = whole.bytes:tvb("Frame put together") end
    local at, n = 0, frames:len()
    while at < n do
        local length = frame_length(frames, at)
        if length <= 0 or at + length > n then length = n - at end
        dissect_frame(frames(at, length):tvb(), pinfo, tree, whole and at == 0 and function(t)
            for _, packet in ipairs(whole.packets) do t:add(f.datagram, packet):set_generated() end
        end)
        at = at + length
    end
    return tvb:len()
end

local tcp_stream = Field.new("tcp.stream")

function tavex.dissector(tvb, pinfo, tree)
    if tcp_stream() ~= nil then
        dissect_tcp_pdus(tvb, tree, 8, pdu_length, dissect_frame)
        return tvb:len()
    end
    return udp_datagram(tvb, pinfo, tree)
end

function tavex.init()
    links, answered, newest, host_side = {}, {}, {}, {}
    udp_pending, udp_whole, udp_part = {}, {}, {}
    pdu_packet, pdu_index = -1, 0
end

-- Any conversation that starts with a standard frame is ours from then on.
local function heuristic(tvb, pinfo, tree)
    if tvb:len() < 8 or tvb(0, 4):uint() ~= 0xFE5C4B89 then return false end
    local total = tvb(4, 4):le_uint()
    if total < 19 or total > 3000 then return false end
    pinfo.conversation = tavex
    tavex.dissector(tvb, pinfo, tree)
    return true
end
tavex:register_heuristic("tcp", heuristic)
tavex:register_heuristic("udp", heuristic)

local registered = {}
local function register_ports()
    local udp, tcp = DissectorTable.get("udp.port"), DissectorTable.get("tcp.port")
    for _, entry in ipairs(registered) do entry[1]:remove(entry[2], tavex) end
    registered = { { udp, 8800 }, { tcp, 8900 }, { tcp, tavex.prefs.serial_port } }
    for _, entry in ipairs(registered) do entry[1]:add(entry[2], tavex) end
end
tavex.prefs_changed = register_ports
register_ports()
