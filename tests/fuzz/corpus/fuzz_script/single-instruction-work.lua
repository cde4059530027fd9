-- C work inside single VM instructions: joins whose result exists, long comparisons, an emptied
-- table walked from its start, vararg copies, long __index chains, big library arguments.
a = string.rep('x', 120000) b = a .. a
z = string.rep('\0', 200000) z2 = z .. ''
emptied = {} for i = 1, 4000 do emptied['k' .. i] = i end for k in pairs(emptied) do emptied[k] = nil end
chain = {} for i = 1, 99 do chain = setmetatable({}, {__index = chain}) end
many = {} for i = 1, 4000 do many[i] = i end
function Enemy0(id, age) while true do local c = a .. a end end
function Enemy1(id, age) while true do local c = z < z2 end end
function Enemy2(id, age) while true do local k = next(emptied) end end
function Enemy3(id, age) local function f(...) return select('#', ...) end while true do f(unpack(many)) end end
function Boss0(id, age) while true do local x = chain.missing end end
function Boss1(id, age) while true do local u = a:upper() pcall(os.date, string.rep('%c', 1000)) end end
function Boss2(id, age) keep = {} for i = 1, 1e6 do keep[i] = 'k' .. i end end
