-- Strikes with the largest 32-bit number, and makes every blow it takes as large.
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  ret = {type = 999, target = 0, point = 2147483647, motion = "move", effect = "EF_normal"}
end

function damege(blow, me)
  return 2147483647
end
