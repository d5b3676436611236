-- Leaves "ret" in shapes the battle must not trust: wrong field types, then not a table at all.
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  if turn % 3 == 1 then
    ret = {type = 999, target = "everyone", point = {}, motion = 5, effect = false}
  elseif turn % 3 == 2 then
    ret = 42
  else
    ret = {type = "1000", target = 1.5, point = "lots", turn = "two", motion = "fly"}
  end
end
