-- Wireshark dissector for the ZAV Device protocol over UDP (port 65280): the 16-byte datagram
-- header, the data block's frame header and the payloads of the main commands.
-- Use: wireshark -X lua_script:tools/wireshark/zav.lua FILE, or copy it to the personal plugins
-- folder. Outside scripts filter on zav.type, zav.code, zav.transaction, zav.target, zav.status
-- and zav.flags; keep those names.

local zav = Proto("zav", "ZAV Device Protocol")

local DEVICE_PORT = 65280
local HEADER_SIZE = 16
local FRAME_HEADER_SIZE = 14
local MAX_DATA = 1024
local REPLY_BIT = 0x8000

local TARGET_DEVICE = 0x0000
local TARGET_SCHEDULES = 0xFFD2
local TARGET_ASSIGNMENTS = 0xFFD8
local TARGET_TESTS = 0xFFDD

local type_names = { [1] = "Message", [2] = "Request", [3] = "Reply" }
local target_names = {
    [TARGET_DEVICE] = "Device",
    [TARGET_SCHEDULES] = "Schedules",
    [TARGET_ASSIGNMENTS] = "Assignment table",
    [TARGET_TESTS] = "Tests",
}
local tag_names = {
    [0x0002] = "Name", [0x000C] = "Class", [0x0821] = "Description", [0x0822] = "Location",
    [0x0865] = "CPU up time", [0x0C34] = "Date/Time", [0x0C35] = "Date", [0x0C36] = "Time",
}
local result_code_names = { [0] = "Unknown", [1] = "Set", [2] = "OK", [3] = "FAULT-", [4] = "FAULT+" }

-- The name of a command code (without the reply bit); 0x0C00 and 0x0C01 depend on the target.
local function command_name(code, target)
    if code == 0x0010 then return "Ping" end
    if code == 0x0011 then return "Set time" end
    if code == 0x0807 then return "Make permanent" end
    if code == 0x0C00 then
        if target == TARGET_ASSIGNMENTS then return "Read assignment table block" end
        if target == TARGET_SCHEDULES then return "Read schedule block" end
        return "Read table block"
    end
    if code == 0x0C01 then
        if target == TARGET_ASSIGNMENTS then return "Write assignment table block" end
        if target == TARGET_SCHEDULES then return "Write schedule block" end
        if target == TARGET_TESTS then return "Start test all" end
        return "Write table block"
    end
    if code == 0x0C02 then return "Start test channel" end
    if code == 0x0C0A then return "Read results" end
    if code == 0x0C0B then return "Reset results" end
    return string.format("Unknown command 0x%04X", code)
end

local f = {
    signature = ProtoField.string("zav.signature", "Signature"),
    type = ProtoField.uint8("zav.type", "Type", base.DEC, type_names),
    reserved = ProtoField.uint8("zav.reserved", "Reserved", base.HEX),
    protocol = ProtoField.uint16("zav.protocol", "Protocol", base.HEX),
    code = ProtoField.uint16("zav.code", "Code", base.HEX),
    code_name = ProtoField.string("zav.code_name", "Command"),
    is_reply = ProtoField.bool("zav.is_reply", "Reply code"),
    transaction = ProtoField.uint32("zav.transaction", "Transaction", base.DEC),
    n = ProtoField.uint16("zav.n", "Data length", base.DEC),

    status = ProtoField.uint8("zav.status", "Status", base.DEC),
    flags = ProtoField.uint8("zav.flags", "Flags", base.HEX),
    flag_more = ProtoField.bool("zav.flags.more", "More follows", 8, nil, 0x80),
    flag_reply = ProtoField.bool("zav.flags.reply_expected", "Reply expected", 8, nil, 0x02),
    link_code = ProtoField.uint16("zav.link_code", "Link code", base.HEX),
    dest_node = ProtoField.uint16("zav.dest_node", "Destination node", base.HEX),
    target = ProtoField.uint16("zav.target", "Target", base.HEX, target_names),
    link_transaction = ProtoField.uint16("zav.link_transaction", "Link transaction", base.DEC),
    source_node = ProtoField.uint16("zav.source_node", "Source node", base.HEX),
    param = ProtoField.uint16("zav.param", "Param", base.HEX),
    payload = ProtoField.bytes("zav.payload", "Payload"),

    ping_count = ProtoField.uint16("zav.ping.count", "Entries", base.DEC),
    ping_tag = ProtoField.uint16("zav.ping.tag", "Tag", base.HEX, tag_names, 0x3FFF),
    ping_size_class = ProtoField.uint16("zav.ping.size_class", "Size class", base.DEC, nil, 0xC000),
    ping_size = ProtoField.uint8("zav.ping.size", "Size", base.DEC),
    ping_text = ProtoField.string("zav.ping.text", "Text"),
    ping_value = ProtoField.uint32("zav.ping.value", "Value", base.DEC),
    ping_bytes = ProtoField.bytes("zav.ping.bytes", "Value bytes"),

    permanent_confirm = ProtoField.uint16("zav.permanent.confirm", "Confirmation", base.HEX),

    test_mode = ProtoField.uint16("zav.test.mode", "Mode", base.HEX),
    test_word = ProtoField.uint16("zav.test.word", "Second word", base.HEX),
    test_point = ProtoField.uint16("zav.test.point_id", "Channel point id", base.DEC),
    test_branch = ProtoField.uint16("zav.test.branch", "Branch", base.DEC),
    test_serial = ProtoField.uint16("zav.test.serial", "Test serial", base.DEC),

    results_word = ProtoField.uint16("zav.results.word", "Word 0", base.HEX),
    results_start = ProtoField.uint16("zav.results.start", "Start index", base.DEC),
    results_channel_filter = ProtoField.uint8("zav.results.channel_filter", "Channel filter", base.DEC),
    results_branch_filter = ProtoField.uint8("zav.results.branch_filter", "Branch filter", base.DEC),
    results_serial = ProtoField.uint16("zav.results.serial", "Serial", base.DEC, nil, 0x7FFF),
    results_active = ProtoField.bool("zav.results.test_active", "Test in progress", 16, nil, 0x8000),
    results_time = ProtoField.uint16("zav.results.time", "Time of last test", base.HEX),
    results_date = ProtoField.uint16("zav.results.date", "Date of last test", base.HEX),
    results_tests_ran = ProtoField.uint16("zav.results.tests_ran", "Tests ran", base.DEC),
    results_count = ProtoField.uint16("zav.results.count", "Records", base.DEC),
    rec_delta = ProtoField.uint16("zav.results.delta_time", "Delta time (1/16 s)", base.DEC),
    rec_channel = ProtoField.uint8("zav.results.channel", "Channel", base.DEC),
    rec_branch = ProtoField.uint8("zav.results.branch", "Branch", base.DEC),
    rec_set_level = ProtoField.int16("zav.results.set_level", "Set level (1/128 dBu)", base.DEC),
    rec_reading = ProtoField.int16("zav.results.reading", "Reading (1/128 dBu)", base.DEC),
    rec_unfiltered = ProtoField.uint8("zav.results.unfiltered", "Unfiltered result", base.DEC, result_code_names),
    rec_filtered = ProtoField.uint8("zav.results.filtered", "Filtered result", base.DEC, result_code_names),
    rec_unfiltered_faults = ProtoField.uint16("zav.results.unfiltered_faults", "Unfiltered faults", base.DEC),
    rec_filtered_faults = ProtoField.uint16("zav.results.filtered_faults", "Filtered faults", base.DEC),

    block_offset = ProtoField.uint16("zav.block.offset", "Offset", base.DEC),
    block_count = ProtoField.uint16("zav.block.count", "Count", base.DEC),
    block_data = ProtoField.bytes("zav.block.data", "Block data"),

    assign_address = ProtoField.uint24("zav.assign.zav_address", "ZAV address", base.DEC),
    assign_branch = ProtoField.uint8("zav.assign.branch", "Branch", base.DEC),
    assign_point = ProtoField.uint16("zav.assign.point_id", "Point id", base.DEC),
    assign_level = ProtoField.int16("zav.assign.set_level", "Set level (1/128 dBu)", base.DEC),

    sched_sequence = ProtoField.uint16("zav.schedule.sequence", "Sequence", base.DEC),
    sched_name = ProtoField.string("zav.schedule.name", "Name"),
    sched_active = ProtoField.uint8("zav.schedule.active", "Active", base.DEC),
    sched_days = ProtoField.uint8("zav.schedule.week_days", "Week days", base.HEX),
    sched_modes = ProtoField.uint16("zav.schedule.test_modes", "Test modes", base.HEX),
    sched_start = ProtoField.uint16("zav.schedule.start", "Start (2 s units)", base.DEC),
    sched_stop = ProtoField.uint16("zav.schedule.stop", "Stop (2 s units)", base.DEC),
    sched_interval = ProtoField.uint16("zav.schedule.interval", "Interval (2 s units)", base.DEC),
}
local field_list = {}
for _, field in pairs(f) do field_list[#field_list + 1] = field end
zav.fields = field_list

local ef_malformed = ProtoExpert.new("zav.malformed", "Malformed ZAV datagram",
                                     expert.group.MALFORMED, expert.severity.ERROR)
-- Legal on the wire (the receiving program decides), so only a note.
local ef_short_block = ProtoExpert.new("zav.short_block", "Data block shorter than the 14-byte frame header",
                                       expert.group.PROTOCOL, expert.severity.NOTE)
local ef_short_payload = ProtoExpert.new("zav.short_payload", "Payload shorter than its layout",
                                         expert.group.MALFORMED, expert.severity.WARN)
local ef_failed = ProtoExpert.new("zav.status_failed", "Device answered with a failure status",
                                  expert.group.RESPONSE_CODE, expert.severity.NOTE)
zav.experts = { ef_malformed, ef_short_block, ef_short_payload, ef_failed }

-- Helpers ---------------------------------------------------------------------------------------

-- Plain arithmetic instead of bit operators: Wireshark builds with Lua 5.2 or 5.4.
local function bits(value, shift, width)
    return math.floor(value / 2 ^ shift) % 2 ^ width
end

local function idiv(a, b) return math.floor(a / b) end

local function dos_time_text(word)
    return string.format("%02d:%02d:%02d", bits(word, 11, 5), bits(word, 5, 6), bits(word, 0, 5) * 2)
end

local function dos_date_text(word)
    return string.format("%04d-%02d-%02d", bits(word, 9, 7) + 1980, bits(word, 5, 4), bits(word, 0, 5))
end

local function level_text(raw)
    if raw == -32768 then return " (no level)" end
    return string.format(" (%.2f dBu)", raw / 128)
end

local function two_second_text(units)
    local seconds = units * 2
    return string.format(" (%02d:%02d:%02d)", idiv(seconds, 3600), idiv(seconds, 60) % 60, seconds % 60)
end

-- True when `need` bytes from `at` are there; otherwise marks the tree and returns false.
local function have(payload, at, need, tree)
    if payload:len() >= at + need then return true end
    tree:add_proto_expert_info(ef_short_payload,
        string.format("Payload ends at byte %d; %d more expected", payload:len(), at + need - payload:len()))
    return false
end

-- Payloads --------------------------------------------------------------------------------------

-- Tag list of a ping request: count, then tags.
local function dissect_tag_list(payload, tree)
    if not have(payload, 0, 2, tree) then return end
    local count = payload(0, 2):le_uint()
    tree:add_le(f.ping_count, payload(0, 2))
    for i = 0, count - 1 do
        if not have(payload, 2 + 2 * i, 2, tree) then return end
        tree:add_le(f.ping_tag, payload(2 + 2 * i, 2))
    end
end

-- Tagged properties (ping reply, set time): count, then tag, [size], value.
local function dissect_properties(payload, tree)
    if not have(payload, 0, 2, tree) then return end
    local count = payload(0, 2):le_uint()
    tree:add_le(f.ping_count, payload(0, 2))
    local at = 2
    for _ = 1, count do
        if not have(payload, at, 2, tree) then return end
        local word = payload(at, 2):le_uint()
        local tag = bits(word, 0, 14)
        local class = bits(word, 14, 2)
        local sizes = { [0] = 1, [1] = 2, [2] = 4 }
        local head = 2
        local size = sizes[class]
        if size == nil then
            if not have(payload, at, 3, tree) then return end
            size = payload(at + 2, 1):uint()
            head = 3
        end
        local entry = tree:add(zav, payload(at, math.min(head + size, payload:len() - at)),
                               tag_names[tag] or string.format("Property 0x%04X", tag))
        entry:add_le(f.ping_tag, payload(at, 2))
        entry:add_le(f.ping_size_class, payload(at, 2))
        if head == 3 then entry:add(f.ping_size, payload(at + 2, 1)) end
        if not have(payload, at + head, size, entry) then return end
        local value = payload(at + head, size)
        if class == 3 then
            local text = value:stringz()
            entry:add(f.ping_text, value, text)
            entry:append_text(": " .. text)
        elseif size == 0 then
            -- nothing to show
        else
            local number = value:le_uint()
            entry:add_le(f.ping_value, value, number)
            if tag == 0x0865 then
                entry:append_text(string.format(": %d (%.1f s)", number, number / 16))
            elseif tag == 0x0C35 then
                entry:append_text(": " .. dos_date_text(number))
            elseif tag == 0x0C36 then
                entry:append_text(": " .. dos_time_text(number))
            else
                entry:append_text(": " .. number)
            end
        end
        at = at + head + size
    end
end

local function dissect_results_request(payload, tree)
    if not have(payload, 0, 4, tree) then return end
    tree:add_le(f.results_word, payload(0, 2))
    tree:add_le(f.results_start, payload(2, 2))
    if payload:len() >= 6 then
        tree:add(f.results_channel_filter, payload(4, 1))
        tree:add(f.results_branch_filter, payload(5, 1))
    end
end

local function dissect_results_reply(payload, tree)
    if not have(payload, 0, 10, tree) then return end
    local head = tree:add(zav, payload(0, 10), "Results header")
    head:add_le(f.results_serial, payload(0, 2))
    head:add_le(f.results_active, payload(0, 2))
    head:add_le(f.results_time, payload(2, 2)):append_text(" (" .. dos_time_text(payload(2, 2):le_uint()) .. ")")
    head:add_le(f.results_date, payload(4, 2)):append_text(" (" .. dos_date_text(payload(4, 2):le_uint()) .. ")")
    head:add_le(f.results_tests_ran, payload(6, 2))
    head:add_le(f.results_count, payload(8, 2))
    local count = payload(8, 2):le_uint()
    for i = 0, count - 1 do
        local at = 10 + 14 * i
        if not have(payload, at, 14, tree) then return end
        local r = payload(at, 14)
        local rec = tree:add(zav, r, string.format("Record %d: channel %d branch %d, %s", i + 1,
            r(2, 1):uint(), r(3, 1):uint(), result_code_names[r(8, 1):uint()] or "?"))
        rec:add_le(f.rec_delta, r(0, 2))
        rec:add(f.rec_channel, r(2, 1))
        rec:add(f.rec_branch, r(3, 1))
        rec:add_le(f.rec_set_level, r(4, 2)):append_text(level_text(r(4, 2):le_int()))
        rec:add_le(f.rec_reading, r(6, 2)):append_text(level_text(r(6, 2):le_int()))
        rec:add(f.rec_unfiltered, r(8, 1))
        rec:add(f.rec_filtered, r(9, 1))
        rec:add_le(f.rec_unfiltered_faults, r(10, 2))
        rec:add_le(f.rec_filtered_faults, r(12, 2))
    end
end

local function dissect_assignment_record(r, tree, slot)
    local rec = tree:add(zav, r, string.format("Assignment slot %d: ZAV %d", slot, r(0, 3):le_uint()))
    rec:add_le(f.assign_address, r(0, 3))
    rec:add(f.assign_branch, r(3, 1))
    rec:add_le(f.assign_point, r(4, 2))
    rec:add_le(f.assign_level, r(6, 2)):append_text(level_text(r(6, 2):le_int()))
end

local function dissect_schedule_record(r, tree, slot)
    local name = r(2, 24):stringz()
    local rec = tree:add(zav, r, string.format("Schedule slot %d: %s", slot, name))
    rec:add_le(f.sched_sequence, r(0, 2))
    rec:add(f.sched_name, r(2, 24), name)
    rec:add(f.sched_active, r(26, 1))
    rec:add(f.sched_days, r(27, 1))
    rec:add_le(f.sched_modes, r(28, 2))
    rec:add_le(f.sched_start, r(30, 2)):append_text(two_second_text(r(30, 2):le_uint()))
    rec:add_le(f.sched_stop, r(32, 2)):append_text(two_second_text(r(32, 2):le_uint()))
    rec:add_le(f.sched_interval, r(34, 2)):append_text(two_second_text(r(34, 2):le_uint()))
end

-- Offset and count, then (in a write request or a read reply) the table bytes, shown as whole
-- records where they line up with the table's record size.
local function dissect_block(payload, tree, with_data, target)
    if not have(payload, 0, 4, tree) then return end
    local offset = payload(0, 2):le_uint()
    tree:add_le(f.block_offset, payload(0, 2))
    tree:add_le(f.block_count, payload(2, 2))
    if not with_data or payload:len() <= 4 then return end
    local data = payload(4)
    tree:add(f.block_data, data)
    local size, record = 8, dissect_assignment_record
    if target == TARGET_SCHEDULES then size, record = 36, dissect_schedule_record end
    if offset % size ~= 0 then return end
    for i = 0, idiv(data:len(), size) - 1 do
        record(data(i * size, size), tree, idiv(offset, size) + i)
    end
end

local function dissect_start_test(code, payload, tree)
    if not have(payload, 0, 4, tree) then return end
    tree:add_le(f.test_mode, payload(0, 2))
    tree:add_le(f.test_word, payload(2, 2))
    if code == 0x0C02 and have(payload, 4, 4, tree) then
        tree:add_le(f.test_point, payload(4, 2))
        tree:add_le(f.test_branch, payload(6, 2))
    end
end

local function dissect_payload(code, target, reply, payload, tree)
    if code == 0x0010 then
        if reply then dissect_properties(payload, tree) else dissect_tag_list(payload, tree) end
    elseif code == 0x0011 and not reply then
        dissect_properties(payload, tree)
    elseif code == 0x0807 and not reply then
        if have(payload, 0, 2, tree) then tree:add_le(f.permanent_confirm, payload(0, 2)) end
    elseif code == 0x0C0A then
        if reply then dissect_results_reply(payload, tree) else dissect_results_request(payload, tree) end
    elseif (code == 0x0C00 or code == 0x0C01) and
           (target == TARGET_ASSIGNMENTS or target == TARGET_SCHEDULES) then
        -- A read request and a write reply carry no table bytes.
        local with_data = (code == 0x0C00) == reply
        if code == 0x0C01 and reply then return end
        dissect_block(payload, tree, with_data, target)
    elseif (code == 0x0C01 and target == TARGET_TESTS) or code == 0x0C02 then
        if reply then
            if have(payload, 0, 2, tree) then tree:add_le(f.test_serial, payload(0, 2)) end
        else
            dissect_start_test(code, payload, tree)
        end
    end
end

-- The datagram ----------------------------------------------------------------------------------

local function malformed(tree, range, text, pinfo)
    tree:add_proto_expert_info(ef_malformed, text)
    pinfo.cols.info:set("Malformed: " .. text)
    return range:len()
end

function zav.dissector(buffer, pinfo, tree)
    local length = buffer:len()
    if length == 0 then return 0 end
    pinfo.cols.protocol = "ZAV"
    local root = tree:add(zav, buffer())

    if length < HEADER_SIZE then
        return malformed(root, buffer(), string.format("%d bytes, shorter than the 16-byte header", length), pinfo)
    end
    root:add(f.signature, buffer(0, 4))
    if buffer(0, 4):string() ~= "KVN1" then
        return malformed(root, buffer(), "wrong signature", pinfo)
    end
    local kind = buffer(4, 1):uint()
    local code = buffer(8, 2):le_uint()
    local transaction = buffer(10, 4):le_uint()
    local n = buffer(14, 2):le_uint()
    root:add(f.type, buffer(4, 1))
    root:add(f.reserved, buffer(5, 1))
    root:add_le(f.protocol, buffer(6, 2))
    root:add_le(f.code, buffer(8, 2))
    local code_item_range = buffer(8, 2)
    root:add_le(f.is_reply, buffer(8, 2), code >= REPLY_BIT)
    root:add_le(f.transaction, buffer(10, 4))
    root:add_le(f.n, buffer(14, 2))
    if kind < 1 or kind > 3 then
        return malformed(root, buffer(), string.format("bad type %d", kind), pinfo)
    end
    if n > MAX_DATA then
        return malformed(root, buffer(), string.format("n %d above %d", n, MAX_DATA), pinfo)
    end
    if length ~= HEADER_SIZE + n then
        return malformed(root, buffer(), string.format("length %d is not 16 + n (%d)", length, n), pinfo)
    end

    local reply = code >= REPLY_BIT
    local command = code % REPLY_BIT
    local target = nil
    if n >= FRAME_HEADER_SIZE then target = buffer(HEADER_SIZE + 6, 2):le_uint() end
    local name = command_name(command, target)
    if reply then name = name .. " reply" end
    root:add(f.code_name, code_item_range, name)
    root:append_text(string.format(", %s %s, transaction %d", type_names[kind], name, transaction))
    pinfo.cols.info:set(string.format("%s %s (0x%04X) transaction %d", type_names[kind], name, code, transaction))

    if n == 0 then return length end
    local data = buffer(HEADER_SIZE, n)
    local block = root:add(zav, data, "Data block")
    if n < FRAME_HEADER_SIZE then
        block:add_proto_expert_info(ef_short_block)
        return length
    end
    local status = data(0, 1):uint()
    local status_item = block:add(f.status, data(0, 1))
    if reply and status ~= 0 then
        status_item:add_proto_expert_info(ef_failed)
        pinfo.cols.info:append(string.format(" status %d", status))
    end
    local flags = block:add(f.flags, data(1, 1))
    flags:add(f.flag_more, data(1, 1))
    flags:add(f.flag_reply, data(1, 1))
    block:add_le(f.link_code, data(2, 2))
    block:add_le(f.dest_node, data(4, 2))
    block:add_le(f.target, data(6, 2))
    block:add_le(f.link_transaction, data(8, 2))
    block:add_le(f.source_node, data(10, 2))
    block:add_le(f.param, data(12, 2))
    if n == FRAME_HEADER_SIZE then return length end

    local payload = data(FRAME_HEADER_SIZE):tvb()
    local payload_tree = block:add(f.payload, data(FRAME_HEADER_SIZE))
    -- A payload the layouts do not expect must not stop the rest of the capture.
    local ok, err = pcall(dissect_payload, command, target, reply, payload, payload_tree)
    if not ok then
        payload_tree:add_proto_expert_info(ef_short_payload, "Payload not understood: " .. tostring(err))
    end
    return length
end

DissectorTable.get("udp.port"):add(DEVICE_PORT, zav)
