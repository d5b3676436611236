-- Asks for far more memory than a script may hold.
local hoard = {}

function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  for i = 1, 100000000 do
    hoard[i] = string.rep("x", 4096) .. i
  end
  ret = {type = 999, point = 10}
end

function damege(blow, me)
  local t = {}
  for i = 1, 100000000 do t[i] = {i} end
  return blow.damege
end
