ardour {
	["type"]    = "dsp",
	name        = "Olvarin MIDI Count",
	category    = "Utility",
	license     = "MIT",
	author      = "Olvarin tests",
	description = [[Counts the MIDI events that reach it: all of them, whole SysEx messages of 34 bytes
and of 6 bytes (those of tests/hosts/host-patch-sysex.xml), and any other event. The session test reads
the counts from the processor's shared memory.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1}, }
end

function dsp_init (rate)
	self:shmem():allocate(4)
	for i = 0, 3 do self:shmem():atomic_set_int(i, 0) end
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib == ARDOUR.ChanMapping.Invalid then return end
	local shm = self:shmem()
	for _, e in pairs (bufs:get_midi (ib):table ()) do
		local bytes = e:buffer():array()
		local size = e:size()
		local slot = 3
		if bytes[1] == 0xf0 and bytes[size] == 0xf7 and (size == 34 or size == 6) then
			slot = (size == 34) and 1 or 2
		end
		shm:atomic_set_int(0, shm:atomic_get_int(0) + 1)
		shm:atomic_set_int(slot, shm:atomic_get_int(slot) + 1)
	end
end
